/*
 * Counts what a traversal reaches. stats_bfs adds one to a caller's reachable_counts for each
 * state and each transition of a breadth-first walk. sub_stats_bfs also adds sub-transitions: for
 * each transition, the full assignments of every condition variable met so far. Those totals are
 * 64-bit and go through the two saturating helpers instead of wrapping. count_reachable and
 * count_reachable_with_subtransitions own the counts for one traversal and return them by value,
 * while number_of_states skips the walk for number-labelled explicit graphs.
 */
#include "tgbaalgos/stats.hh"

#include "tgba/bddsupport.hh"

#include "tgba/tgbaexplicit.hh"

#include <limits>
#include <ostream>
#include <unordered_map>

namespace vesk
{
  namespace
  {
    constexpr std::uint64_t saturated = std::numeric_limits<std::uint64_t>::max();

    std::uint64_t
    saturating_add(std::uint64_t a, std::uint64_t b)
    {
      // Tested as a > max - b so that the test itself cannot overflow; e.g. max - 1 plus 5 gives
      // max.
      return a > saturated - b ? saturated : a + b;
    }

    std::uint64_t
    saturating_shift(std::uint64_t a, unsigned m)
    {
      // Zero stays zero even for m >= 64, where a plain shift would be undefined; otherwise any m
      // of 64 or more, or a shift that would drop set bits, gives the saturated value.
      if (a == 0)
        return 0;
      if (m >= 64 || a > (saturated >> m))
        return saturated;
      return a << m;
    }

    // The number of assignments of the variables of the cube vars that
    // satisfy c, whose support must lie in vars.  Counted on the graph of
    // c, so that a condition with few literals over many variables does not
    // cost one step per assignment.
    class minterm_counter
    {
    public:
      explicit minterm_counter(const bdd& vars)
      {
        for (bdd v = vars; v != bddtrue; v = bdd_high(v))
          position_.emplace(bdd_var(v), size_++);
      }

      std::uint64_t
      count(const bdd& c)
      {
        // Variables above c's top node are free, hence the shift: with vars {a, b, c} and c = a,
        // below gives 4 and the shift is 0, so 4 assignments; bddtrue gives 2^size_.
        return saturating_shift(below(c), position(c));
      }

    private:
      unsigned
      position(const bdd& n) const
      {
        if (n == bddtrue || n == bddfalse)
          return size_;
        // A variable outside vars makes at() throw std::out_of_range.
        return position_.at(bdd_var(n));
      }

      // Assignments of the variables from n's position on.
      std::uint64_t
      below(const bdd& n)
      {
        if (n == bddfalse)
          return 0;
        if (n == bddtrue)
          return 1;
        auto i = memo_.find(n.id());
        if (i != memo_.end())
          return i->second;
        unsigned p = position(n);
        bdd lo = bdd_low(n);
        bdd hi = bdd_high(n);
        // Each branch skips the variables between n and its child, each of them free, so the count
        // doubles per skipped variable: for a at position 0 with high child bddtrue and size 3,
        // that branch gives 1 << 2 = 4.
        std::uint64_t res =
          saturating_add(saturating_shift(below(lo), position(lo) - p - 1),
                         saturating_shift(below(hi), position(hi) - p - 1));
        memo_.emplace(n.id(), res);
        return res;
      }

      std::unordered_map<int, unsigned> position_;
      unsigned size_ = 0;
      // Keyed by node number: the nodes stay alive through c.
      std::unordered_map<int, std::uint64_t> memo_;
    };
  }

  std::ostream&
  reachable_counts::write(std::ostream& os) const
  {
    os << "transitions: " << transitions << '\n'
       << "states: " << states << '\n';
    return os;
  }

  std::ostream&
  reachable_sub_counts::write(std::ostream& os) const
  {
    os << "sub trans.: " << sub_transitions << '\n';
    return reachable_counts::write(os);
  }

  // counts_ points into the caller's struct, which must outlive the traversal.
  stats_bfs::stats_bfs(const tgba* a, reachable_counts& c)
    : tgba_reachable_iterator_breadth_first(a), counts_(&c)
  {
  }

  void
  stats_bfs::on_state(const state*, int, tgba_succ_iterator*)
  {
    ++counts_->states;
  }

  void
  stats_bfs::on_transition(const state*, int, const state*, int,
                           const tgba_succ_iterator*)
  {
    ++counts_->transitions;
  }

  sub_stats_bfs::sub_stats_bfs(const tgba* a, reachable_sub_counts& c)
    : stats_bfs(a, c), sub_counts_(&c), seen_variables_(bddtrue)
  {
  }

  void
  sub_stats_bfs::on_transition(const state* in, int in_n, const state* out,
                               int out_n, const tgba_succ_iterator* si)
  {
    stats_bfs::on_transition(in, in_n, out, out_n, si);
    bdd c = si->transition_condition();
    // fresh is the cube of c's variables not yet in seen_variables_, and bddtrue when none is new.
    bdd fresh = bdd_exist(support_cube(c), seen_variables_);
    if (fresh != bddtrue)
      {
        seen_variables_ &= fresh;
        unsigned m = 0;
        for (bdd v = fresh; v != bddtrue; v = bdd_high(v))
          ++m;
        // Every transition counted so far now counts once per assignment
        // of the new variables.
        sub_counts_->sub_transitions =
          saturating_shift(sub_counts_->sub_transitions, m);
      }
    // Rebuilt for each transition so that positions follow the grown variable set, and the memo
    // lasts one condition. E.g. a condition a counts 1; a later condition b doubles that 1 to 2
    // and counts 2 of its own over {a, b}, for a total of 4.
    minterm_counter counter(seen_variables_);
    sub_counts_->sub_transitions =
      saturating_add(sub_counts_->sub_transitions, counter.count(c));
  }

  reachable_counts
  count_reachable(const tgba* a)
  {
    reachable_counts c;
    stats_bfs s(a, c);
    s.traverse();
    return c;
  }

  reachable_sub_counts
  count_reachable_with_subtransitions(const tgba* a)
  {
    reachable_sub_counts c;
    sub_stats_bfs s(a, c);
    s.traverse();
    return c;
  }

  unsigned
  number_of_states(const tgba* a)
  {
    if (auto e = dynamic_cast<const explicit_graph<state_explicit_number,
                                                   tgba>*>(a))
      return e->state_count();
    if (auto e = dynamic_cast<const explicit_graph<state_explicit_number,
                                                   sba>*>(a))
      return e->state_count();
    return count_reachable(a).states;
  }
}
