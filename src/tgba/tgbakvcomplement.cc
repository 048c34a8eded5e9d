/*
 * Builds, one successor iterator at a time, the complement of an automaton over its state-based
 * view. Each state pairs a level ranking of view states with an odd-less set. The complement's
 * successors() hands the origin state to a fresh iterator. That iterator enumerates every full
 * assignment of the variables read by the origin's view transitions. For each letter it computes
 * the highest ranking the successors may carry, then steps down through lower valid rankings
 * before moving on to the next letter. View states are held through shared pointers, so rankings,
 * sets and iterators keep them alive until the last holder lets go.
 */
#include "tgba/tgbakvcomplement.hh"

#include "ltlast/constant.hh"
#include "misc/hashfunc.hh"
#include "tgba/bdddict.hh"
#include "tgba/bddprint.hh"
#include "tgba/bddsupport.hh"
#include "tgba/state_ptr.hh"
#include "tgba/tgbasgba.hh"
#include "tgbaalgos/stats.hh"

#include <cassert>
#include <map>
#include <memory>
#include <set>

namespace vesk
{
  namespace
  {
    // States of the view are shared by rankings, sets and iterators; the
    // last holder gives the state back to the view.
    using shared_state = std::shared_ptr<const state>;

    shared_state
    share(const state* s)
    {
      // The caller's reference in s passes to the pointer without a duplicate being made; the
      // deleter gives it back when the last copy goes.
      return shared_state(s, state_releaser());
    }

    // Containers follow the view's state order, so that equal rankings
    // iterate alike whatever objects stand for their states.
    struct shared_state_less
    {
      bool
      operator()(const shared_state& l, const shared_state& r) const
      {
        // Only the sign of compare is used, so two distinct objects standing for one view state
        // are the same key.
        return l->compare(r.get()) < 0;
      }
    };

    using rank_map = std::map<shared_state, kv_rank, shared_state_less>;
    using shared_state_set = std::set<shared_state, shared_state_less>;

    int
    compare_ranks(const kv_rank& a, const kv_rank& b)
    {
      // Lexicographic on (rank, position): with conditions at positions 0 and 1, (3, 0) < (3, 1) <
      // 4.
      if (a.rank != b.rank)
        return a.rank < b.rank ? -1 : 1;
      if (a.condition_index != b.condition_index)
        return a.condition_index < b.condition_index ? -1 : 1;
      return 0;
    }

    // Parity is bit 0 of the rank; rank 0 counts as even.
    bool is_odd(const kv_rank& r) { return r.rank & 1; }

    // A complement state: view states mapped to ranks, plus the odd-less set. Both containers are
    // ordered by view state comparison, which compare and hash_value rely on.
    class state_kv_complement final : public state
    {
    public:
      state_kv_complement(rank_map ranks, shared_state_set odd_less)
        : ranks_(std::move(ranks)), odd_less_(std::move(odd_less))
      {
      }

      // Orders by the ranking's size, then the odd-less set's size, then entry by entry in
      // container order (view state, then rank), and finally the odd-less states. Equal sizes let
      // the paired iterators run in step. This state orders after any state of another kind.
      int
      compare(const state* other) const override
      {
        const state_kv_complement* o =
          dynamic_cast<const state_kv_complement*>(other);
        if (!o)
          return 1;
        if (ranks_.size() != o->ranks_.size())
          return ranks_.size() < o->ranks_.size() ? -1 : 1;
        if (odd_less_.size() != o->odd_less_.size())
          return odd_less_.size() < o->odd_less_.size() ? -1 : 1;
        for (auto i = ranks_.begin(), j = o->ranks_.begin();
             i != ranks_.end(); ++i, ++j)
          {
            int c = i->first->compare(j->first.get());
            if (c != 0)
              return c;
            c = compare_ranks(i->second, j->second);
            if (c != 0)
              return c;
          }
        for (auto i = odd_less_.begin(), j = o->odd_less_.begin();
             i != odd_less_.end(); ++i, ++j)
          {
            int c = (*i)->compare(j->get());
            if (c != 0)
              return c;
          }
        return 0;
      }

      std::size_t
      hash_value() const override
      {
        // XOR makes the value independent of entry order. States equal under compare have the same
        // entries, hence the same hash. The condition position enters only for odd ranks.
        std::size_t h = 0;
        for (const auto& [s, r] : ranks_)
          {
            h ^= s->hash_value();
            h ^= integer_hash_mix(r.rank);
            if (is_odd(r))
              h ^= integer_hash_mix(r.condition_index);
          }
        for (const shared_state& s : odd_less_)
          h ^= s->hash_value();
        return h;
      }

      // A new state with copies of both containers; copying the containers shares the view states
      // rather than duplicating them.
      state*
      duplicate() const override
      {
        return new state_kv_complement(ranks_, odd_less_);
      }

      const rank_map& ranks() const { return ranks_; }
      const shared_state_set& odd_less() const { return odd_less_; }

    private:
      rank_map ranks_;
      shared_state_set odd_less_;
    };

    const state_kv_complement*
    complement_state(const state* s)
    {
      return dynamic_cast<const state_kv_complement*>(s);
    }

    // The variables that the conditions of the view's transitions leaving
    // the ranked states use, in increasing order: the whole support of
    // every condition, so that each letter decides every variable that
    // some transition reads.
    std::set<int>
    letter_variables(const tgba_sgba_proxy* view, const rank_map& ranks)
    {
      std::set<int> vars;
      for (const auto& [q, r] : ranks)
        {
          // Each view iterator is owned here and deleted when the loop for q ends.
          std::unique_ptr<tgba_succ_iterator> it(view->successors(q.get()));
          for (it->to_first(); !it->done(); it->to_next())
            for (bdd v = support_cube(it->transition_condition());
                 v != bddtrue; v = bdd_high(v))
              vars.insert(bdd_var(v));
        }
      return vars;
    }

    // Successors of one complement state. For each letter in turn, it offers every valid ranking
    // at or below the highest one that letter allows; destination and acceptance follow from the
    // current letter and ranking.
    class tgba_kv_complement_succ_iterator final : public tgba_succ_iterator
    {
    public:
      tgba_kv_complement_succ_iterator(
        const tgba_sgba_proxy* view, const bdd& acceptance_condition,
        const tgba_kv_complement::acceptance_list* acceptance_list,
        const state_kv_complement* origin)
        : view_(view), acceptance_condition_(acceptance_condition),
          acceptance_list_(acceptance_list),
          origin_(static_cast<const state_kv_complement*>(origin->duplicate())),
          pos_(0)
      {
        // Only variables read by transitions leaving the ranked states count, giving 2^k letters
        // for k variables. The assertion keeps 1u << k inside an unsigned.
        std::set<int> vars = letter_variables(view_, origin_->ranks());
        std::size_t atomics_size = vars.size();
        assert(atomics_size < 32);
        const unsigned count = 1u << atomics_size;
        // Bit j of i gives the sign of the j-th variable; i runs from 1 to
        // 2^k, so the all-negative letter comes last.
        for (unsigned i = 1; i <= count; ++i)
          {
            bdd letter = bddtrue;
            unsigned j = 0;
            for (int v : vars)
              {
                // Example with k = 2 over variables v0 < v1: i = 1 gives v0 & !v1, i = 2 gives !v0
                // & v1, i = 3 gives v0 & v1, and i = 4, whose two low bits are zero, gives !v0 &
                // !v1.
                letter &= (i >> j & 1) ? bdd_ithvar(v) : bdd_nithvar(v);
                ++j;
              }
            letters_.push_back(letter);
          }
      }

      void
      to_first() override
      {
        // letters_ holds at least one letter (bddtrue when no variable is read), so position 0
        // exists.
        pos_ = 0;
        prepare_letter();
      }

      void
      to_next() override
      {
        // A further ranking for the same letter comes first. Only when the odometer wraps does the
        // iterator move to the next letter and rebuild its highest ranking.
        if (done())
          return;
        if (next_valid_ranking())
          return;
        ++pos_;
        if (!done())
          prepare_letter();
      }

      bool
      done() const override
      {
        return pos_ >= letters_.size();
      }

      state*
      destination() const override
      {
        if (done())
          return nullptr;
        // When the origin's odd-less set is non-empty, the new set keeps only those successors of
        // that set which now have an even rank; an empty set is refilled with every even-ranked
        // state of the new ranking. The assertion holds because odd-less states are always ranked
        // states, so their successors were ranked in prepare_letter.
        shared_state_set odd_less;
        if (!origin_->odd_less().empty())
          {
            for (const shared_state& q : odd_successors_)
              {
                auto s = current_ranks_.find(q);
                assert(s != current_ranks_.end());
                if (!is_odd(s->second))
                  odd_less.insert(q);
              }
          }
        else
          {
            for (const auto& [q, r] : current_ranks_)
              if (!is_odd(r))
                odd_less.insert(q);
          }
        return new state_kv_complement(current_ranks_, std::move(odd_less));
      }

      bdd
      transition_condition() const override
      {
        if (done())
          return bddfalse;
        return letters_[pos_];
      }

      bdd
      transition_acceptance() const override
      {
        // Acceptance marks exactly the transitions leaving a state whose odd-less set is empty,
        // which is where the set gets refilled.
        if (done() || !origin_->odd_less().empty())
          return bddfalse;
        return acceptance_condition_;
      }

    private:
      // The destinations of the view's transitions from q that read
      // letter, each given to visit.
      template <typename visit_t>
      void
      for_each_successor(const shared_state& q, const bdd& letter,
                         visit_t visit) const
      {
        // Letters fix every variable the conditions read, so a non-false conjunction means the
        // letter satisfies the condition.
        std::unique_ptr<tgba_succ_iterator> it(view_->successors(q.get()));
        for (it->to_first(); !it->done(); it->to_next())
          if ((it->transition_condition() & letter) != bddfalse)
            visit(share(it->destination()));
      }

      void
      prepare_letter()
      {
        const bdd& letter = letters_[pos_];
        // Rebuilt for each letter: the destinations of every ranked state, each with the highest
        // rank it may carry.
        highest_ranks_.clear();
        for (const auto& entry : origin_->ranks())
          {
            // A named reference, not a structured binding: clang 14 (the
            // fuzz configuration's compiler) cannot capture bindings.
            const auto& r = entry.second;
            for_each_successor(entry.first, letter, [this, &r](shared_state d) {
              // emplace keeps the first rank seen, and later predecessors may lower it. For
              // example, d reached from rank 4 and from (3, position 1) ends with (3, 1).
              auto [i, fresh] = highest_ranks_.emplace(std::move(d), r);
              // A rank never rises along a transition: the highest allowed
              // rank of d is the smallest of its predecessors'.
              if (!fresh && compare_ranks(r, i->second) < 0)
                i->second = r;
            });
          }
        // The successors of the origin's odd-less states; destination filters them by the chosen
        // ranking.
        odd_successors_.clear();
        for (const shared_state& q : origin_->odd_less())
          for_each_successor(q, letter, [this](shared_state d) {
            odd_successors_.insert(std::move(d));
          });
        current_ranks_ = highest_ranks_;
        // The highest ranking may break the odd-rank rule, so the search starts at the next valid
        // ranking below it. A valid one is always found, because the all-zero ranking passes
        // valid() and is reached before the odometer wraps.
        if (!valid(current_ranks_))
          next_valid_ranking();
      }

      // No odd rank waits for a condition that its state carries.
      bool
      valid(const rank_map& ranks) const
      {
        // An odd rank fails when its state's own acceptance conditions include the one the rank
        // waits for; even ranks always pass.
        for (const auto& [q, r] : ranks)
          if (is_odd(r)
              && (view_->state_acceptance(q.get())
                  & bdd_ithvar(r.condition_var)) != bddfalse)
            return false;
        return true;
      }

      // One step down: 2m, then 2m-1 with each condition from the last to
      // the first, then 2m-2.
      void
      decrease(kv_rank& r) const
      {
        // With conditions at positions 0 and 1, the steps from 4 are 4, (3,1), (3,0), 2, (1,1),
        // (1,0), 0. An even rank needs a non-empty list. Rank 0 is never decreased, since
        // next_valid_ranking resets it instead.
        if (!is_odd(r))
          {
            assert(!acceptance_list_->empty());
            r.rank -= 1;
            r.condition_var = acceptance_list_->back().first;
            r.condition_index = acceptance_list_->back().second;
          }
        else if (r.condition_index > 0)
          {
            // Positions equal indexes in the list, so the entry before position p sits at index p
            // - 1.
            const auto& previous = (*acceptance_list_)[r.condition_index - 1];
            r.condition_var = previous.first;
            r.condition_index = previous.second;
          }
        else
          {
            r.rank -= 1;
          }
      }

      // The next valid ranking below the highest one, counting like an
      // odometer whose fastest digit is the first entry; false when every
      // ranking was offered.
      bool
      next_valid_ranking()
      {
        // current_ranks_ and highest_ranks_ have the same keys in the same order, so h walks
        // alongside i. An entry at rank 0 wraps back to its highest rank and carries into the next
        // entry. With one entry at highest rank 2 and one condition, the sequence is 2, (1,0), 0,
        // after which the entry wraps and the call returns false.
        for (;;)
          {
            auto i = current_ranks_.begin();
            auto h = highest_ranks_.begin();
            for (; i != current_ranks_.end(); ++i, ++h)
              {
                if (i->second.rank == 0)
                  {
                    i->second = h->second;
                    continue;
                  }
                decrease(i->second);
                break;
              }
            if (i == current_ranks_.end())
              return false;
            // Invalid rankings are skipped by counting on.
            if (valid(current_ranks_))
              return true;
          }
      }

      const tgba_sgba_proxy* view_;
      bdd acceptance_condition_;
      const tgba_kv_complement::acceptance_list* acceptance_list_;
      // A copy of the origin: the caller may give its own state back
      // while this iterator lives.
      std::unique_ptr<const state_kv_complement, state_releaser> origin_;
      std::vector<bdd> letters_;
      std::size_t pos_;
      rank_map highest_ranks_;
      rank_map current_ranks_;
      shared_state_set odd_successors_;
    };
  }

  // The view is owned and deleted by the destructor. The acceptance list stays empty when the
  // view's conditions are bddtrue or bddfalse; otherwise it lists their variables by increasing
  // number, with positions counting from 0.
  tgba_kv_complement::tgba_kv_complement(const tgba* input)
    : state_based_view_(new tgba_sgba_proxy(input, true)),
      acceptance_condition_(bddfalse), state_count_(0)
  {
    bdd_dict* d = get_dict();
    d->claim_all_vars_of(state_based_view_, this);
    acceptance_condition_ =
      bdd_ithvar(d->claim_acceptance_var(ltl::constant::true_node(), this));
    // For n view states the initial rank is 2n.
    state_count_ = number_of_states(state_based_view_);
    bdd all = state_based_view_->all_acceptance_conditions();
    if (all != bddtrue && all != bddfalse)
      {
        unsigned position = 0;
        for (bdd v = bdd_support(all); v != bddtrue; v = bdd_high(v))
          acceptance_list_.emplace_back(bdd_var(v), position++);
      }
  }

  tgba_kv_complement::~tgba_kv_complement()
  {
    // Variables claimed for the complement go back to the dictionary it shares with the view.
    get_dict()->release_all_vars_of(this);
    // The cached states share states of the view: give them back first.
    release_cached_states();
    delete state_based_view_;
  }

  state*
  tgba_kv_complement::initial_state() const
  {
    rank_map ranks;
    // One entry: the view's initial state at even rank 2n, with an empty odd-less set, so every
    // transition leaving it accepts.
    ranks.emplace(share(state_based_view_->initial_state()),
                  kv_rank{2 * state_count_, 0, 0});
    return new state_kv_complement(std::move(ranks), {});
  }

  tgba_succ_iterator*
  tgba_kv_complement::successors(const vesk::state* local_state,
                                 const vesk::state*, const tgba*) const
  {
    // Only complement states may be passed; the global state and automaton are not used.
    const state_kv_complement* state = complement_state(local_state);
    assert(state);
    return new tgba_kv_complement_succ_iterator(
      state_based_view_, acceptance_condition_, &acceptance_list_, state);
  }

  bdd_dict*
  tgba_kv_complement::get_dict() const
  {
    return state_based_view_->get_dict();
  }

  std::string
  tgba_kv_complement::state_to_string(const state* in) const
  {
    const state_kv_complement* s = complement_state(in);
    assert(s);
    // Lists each ranked view state with its rank (odd ranks also with their condition position and
    // acceptance set), then the odd-less states, one per line.
    std::string res = "{ set: {\n";
    for (const auto& [q, r] : s->ranks())
      {
        res += "  {" + state_based_view_->state_to_string(q.get()) + ", ";
        res += "{rank: " + std::to_string(r.rank);
        if (is_odd(r))
          res += ", bdd: {" + std::to_string(r.condition_index) + ", "
            + format_bdd_acc_set(get_dict(), bdd_ithvar(r.condition_var))
            + "} ";
        res += "}}\n";
      }
    res += "} odd-less: {";
    for (const shared_state& q : s->odd_less())
      res += "  " + state_based_view_->state_to_string(q.get()) + "\n";
    res += "} }";
    return res;
  }

  bdd
  tgba_kv_complement::all_acceptance_conditions() const
  {
    return acceptance_condition_;
  }

  bdd
  tgba_kv_complement::negated_acceptance_conditions() const
  {
    // With a as the single acceptance variable, this is !a.
    return !acceptance_condition_;
  }

  // The all-zero ranking is valid, so every letter has a successor.
  bdd
  tgba_kv_complement::compute_condition_union(const state*) const
  {
    return bddtrue;
  }

  // Every letter of s is a complete assignment of the same variables.
  bdd
  tgba_kv_complement::compute_condition_variables(const state* in) const
  {
    const state_kv_complement* s = complement_state(in);
    assert(s);
    bdd res = bddtrue;
    for (int v : letter_variables(state_based_view_, s->ranks()))
      res &= bdd_ithvar(v);
    return res;
  }
}
