/*
 * Finds the components with an iterative search whose whole state lives in members: dfs_stack_
 * pairs each state on the search path with its successor iterator, root_ holds the records of the
 * open candidate roots, most recent first, and arc_acc_ and arc_cond_ hold, for each of those
 * roots, the acceptance and condition of the transition that entered it. h_ maps each reached
 * state to a negative search index while its component is open and to the component's number once
 * close_component has closed it. When the search ends, update_reachable_propositions fills in the
 * last field of every record; the accessors read the records through at.
 */
#include "tgbaalgos/scc.hh"

#include "misc/accconv.hh"
#include "tgba/bddsupport.hh"

#include <cassert>
#include <utility>

namespace vesk
{
  scc_decomposition::scc_decomposition(const tgba* a)
    : automaton_(a), dfs_counter_(0), self_loop_count_(0)
  {
  }

  scc_decomposition::~scc_decomposition()
  {
    // Iterators still on the search stack belong to the decomposition; a finished compute leaves
    // none there.
    for (auto& [s, it] : dfs_stack_)
      delete it;
    dfs_stack_.clear();
    // The component records only point at these states.
    auto i = h_.begin();
    // Each entry is erased before its state is released, because h_ hashes and compares its keys
    // through the state itself.
    while (i != h_.end())
      {
        const state* s = i->first;
        i = h_.erase(i);
        s->release();
      }
  }

  const scc_decomposition::component&
  scc_decomposition::at(unsigned n) const
  {
    assert(scc_map_.size() > n);
    return scc_map_[n];
  }

  unsigned
  scc_decomposition::scc_of_state(const state* s) const
  {
    auto i = h_.find(s);
    assert(i != h_.end());
    return i->second;
  }

  unsigned
  scc_decomposition::initial_component() const
  {
    // This fresh copy only serves as a lookup key and is given back at once.
    state* s = automaton_->initial_state();
    unsigned res = scc_of_state(s);
    s->release();
    return res;
  }

  const scc_decomposition::successor_map&
  scc_decomposition::successors_of(unsigned n) const
  {
    return at(n).successor_sccs;
  }

  bool
  scc_decomposition::is_trivial(unsigned n) const
  {
    return at(n).trivial;
  }

  bool
  scc_decomposition::is_accepting_component(unsigned n) const
  {
    const component& c = at(n);
    if (c.trivial)
      return false;
    return c.acceptance == automaton_->all_acceptance_conditions();
  }

  const scc_decomposition::condition_set&
  scc_decomposition::conditions_of(unsigned n) const
  {
    return at(n).conditions;
  }

  bdd
  scc_decomposition::propositions_of(unsigned n) const
  {
    return at(n).propositions;
  }

  bdd
  scc_decomposition::reachable_propositions_of(unsigned n) const
  {
    return at(n).reachable_propositions;
  }

  bdd
  scc_decomposition::acceptance_of(unsigned n) const
  {
    return at(n).acceptance;
  }

  bdd
  scc_decomposition::useful_acceptance_of(unsigned n) const
  {
    return at(n).useful_acceptance;
  }

  const scc_decomposition::state_list&
  scc_decomposition::states_in(unsigned n) const
  {
    return at(n).states;
  }

  const state*
  scc_decomposition::representative_state(unsigned n) const
  {
    return at(n).states.front();
  }

  unsigned
  scc_decomposition::close_component()
  {
    // Only the front root is ever closed, and only after its own state has backtracked into its
    // list.
    assert(!root_.front().states.empty());
    unsigned n = scc_map_.size();
    for (auto i = root_.front().states.begin();
         i != root_.front().states.end(); ++i)
      {
        auto spi = h_.find(*i);
        assert(spi != h_.end());
        assert(spi->first == *i);
        // The state must still be open, so no state is given two component numbers.
        assert(spi->second < 0);
        spi->second = n;
      }
    // The caller drops the root record at once: move it rather than copy
    // its lists, sets and maps.
    scc_map_.push_back(std::move(root_.front()));
    return n;
  }

  void
  scc_decomposition::update_reachable_propositions()
  {
    // Successors of a component always have smaller numbers, and every
    // component is reachable from the initial one: filling the records in
    // increasing order gives each one its successors' results first, with
    // no recursion as deep as the automaton.
    for (unsigned state = 0; state < scc_map_.size(); ++state)
      {
        component& c = scc_map_[state];
        c.reachable_propositions = c.propositions;
        for (const auto& [k, cond] : c.successor_sccs)
          {
            assert(scc_map_.size() > k && k < state);
            // Both sides are cubes of variables, so the conjunction gathers the variables of the
            // component, of each successor and of the condition leading to it.
            c.reachable_propositions &=
              scc_map_[k].reachable_propositions & support_cube(cond);
          }
      }
  }

  void
  scc_decomposition::compute()
  {
    acc_set_converter conv(automaton_->negated_acceptance_conditions());
    self_loop_count_ = 0;

    state* init = automaton_->initial_state();
    // Indices count down from -1, so a larger index marks an earlier state, and the sign of an h_
    // value tells an open state from a closed one.
    dfs_counter_ = -1;
    h_[init] = -1;
    root_.emplace_front(-1);
    // The initial root has no entering transition; false fills its slots so that root_, arc_acc_
    // and arc_cond_ keep the same size, as the asserts below check.
    arc_acc_.push_front(bddfalse);
    arc_cond_.push_front(bddfalse);
    tgba_succ_iterator* iter = automaton_->successors(init, nullptr, nullptr);
    iter->to_first();
    dfs_stack_.emplace_front(init, iter);

    while (!dfs_stack_.empty())
      {
        assert(root_.size() == arc_acc_.size());
        assert(root_.size() == arc_cond_.size());

        const state* top = dfs_stack_.front().first;
        tgba_succ_iterator* succ = dfs_stack_.front().second;

        if (succ->done())
          {
            // Backtrack.
            dfs_stack_.pop_front();
            auto spi = h_.find(top);
            assert(spi != h_.end());
            // States go in at the front as they backtrack, and a root backtracks after every state
            // of its component, so it ends up first in its list.
            root_.front().states.push_front(spi->first);
            // The top state is a root when its index is that of the front record; its component is
            // then complete.
            if (root_.front().dfs_index == spi->second)
              {
                bdd cond = arc_cond_.front();
                arc_cond_.pop_front();
                arc_acc_.pop_front();
                unsigned n = close_component();
                root_.pop_front();
                // The transition that entered the closed root becomes an edge to n from the
                // component of the next root down, which is still open.
                if (!root_.empty())
                  root_.front().successor_sccs.emplace(n, cond);
              }
            delete succ;
            continue;
          }

        // The transition's parts are read before to_next moves the iterator on.
        state* dest = succ->destination();
        bdd acc = succ->transition_acceptance();
        bdd cond = succ->transition_condition();
        succ->to_next();
        if (dest->compare(top) == 0)
          ++self_loop_count_;

        // h_ compares state contents, so a new copy of a known state finds the entry of the first
        // copy.
        auto spi = h_.find(dest);
        if (spi == h_.end())
          {
            --dfs_counter_;
            h_[dest] = dfs_counter_;
            // A new state gets the next index and becomes a candidate root, with its entering
            // transition kept beside it.
            root_.emplace_front(dfs_counter_);
            arc_acc_.push_front(acc);
            arc_cond_.push_front(cond);
            tgba_succ_iterator* it =
              automaton_->successors(dest, nullptr, nullptr);
            it->to_first();
            dfs_stack_.emplace_front(dest, it);
            continue;
          }
        // The first copy stays in h_; this one is no longer needed.
        dest->release();
        int v = spi->second;

        if (v >= 0)
          {
            // A transition into a closed component.
            auto [i, fresh] = root_.front().successor_sccs.emplace(v, cond);
            // Several transitions into one closed component become one edge whose condition is
            // their disjunction, e.g. a and b give a | b.
            if (!fresh)
              i->second |= cond;
            continue;
          }

        // A cycle: merge every root reached after dest into dest's root.
        state_list merged_states;
        // Example: dest has index -2 and the roots have indices -1, -2, -3 and -4, with -4 in
        // front; the loop pops -4 and -3, whose entering transitions now lie on the cycle, merges
        // them into -2 and leaves -1 alone.
        condition_set merged_conds{cond};
        successor_map merged_succs;
        bdd support = support_cube(cond);
        bdd useful = conv.as_single_minterm(acc);
        bdd merged_acc = acc;
        for (;;)
          {
            assert(!root_.empty());
            if (root_.front().dfs_index >= v)
              break;
            assert(!arc_acc_.empty());
            assert(arc_acc_.size() == arc_cond_.size());
            component& r = root_.front();
            // Both a popped root's own acceptance and that of the transition entering it become
            // inner to the merged component.
            merged_acc |= r.acceptance;
            merged_acc |= arc_acc_.front();
            useful |= conv.as_single_minterm(arc_acc_.front())
              | r.useful_acceptance;
            merged_states.splice(merged_states.end(), r.states);
            // Splicing the nodes keeps the entries already present, as
            // inserting copies would, without allocating.
            merged_succs.merge(r.successor_sccs);
            merged_conds.insert(arc_cond_.front());
            merged_conds.merge(r.conditions);
            support &= r.propositions;
            root_.pop_front();
            arc_acc_.pop_front();
            arc_cond_.pop_front();
          }
        component& r = root_.front();
        r.acceptance |= merged_acc;
        r.states.splice(r.states.end(), merged_states);
        r.successor_sccs.merge(merged_succs);
        r.conditions.merge(merged_conds);
        r.propositions &= support;
        // Any cycle through the root makes it non-trivial, including a single self-loop, which
        // pops no root in the loop above.
        r.trivial = false;
        r.useful_acceptance |= useful;
      }

    update_reachable_propositions();
  }
}
