#pragma once

#include "misc/bdd_id_less.hh"
#include "tgba/state.hh"
#include "tgba/tgba.hh"

#include <bdd.h>

#include <deque>
#include <list>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>

namespace vesk
{
  // The strongly connected components of the reachable part of an
  // automaton, found by one iterative depth-first search with a stack of
  // candidate roots.  Components are numbered from 0 in the order in which
  // they are closed, so every successor of a component has a smaller
  // number and the initial state's component has the largest.  The
  // decomposition keeps one copy of every reachable state (the first one
  // met) and gives them back when it is destroyed; the automaton must
  // outlive it.
  class scc_decomposition
  {
  public:
    // BDDs kept in a set are ordered by their node number.
    using bdd_id_less = vesk::bdd_id_less;
    using condition_set = std::set<bdd, bdd_id_less>;
    using successor_map = std::map<unsigned, bdd>;
    using state_list = std::list<const state*>;

    struct component
    {
      explicit component(int index)
        : dfs_index(index), acceptance(bddfalse), propositions(bddtrue),
          reachable_propositions(bddfalse), trivial(true),
          useful_acceptance(bddfalse)
      {
      }

      int dfs_index;
      // Union of the acceptance conditions of the inner transitions.
      bdd acceptance;
      // The root state first, once the component is closed.
      state_list states;
      condition_set conditions;
      // Variables of the conditions of the transitions that closed cycles.
      bdd propositions;
      // false until computed.
      bdd reachable_propositions;
      successor_map successor_sccs;
      bool trivial;
      // The acceptance combinations that inner transitions carry, each as
      // one full minterm.
      bdd useful_acceptance;
    };

    explicit scc_decomposition(const tgba* a);
    scc_decomposition(const scc_decomposition&) = delete;
    scc_decomposition& operator=(const scc_decomposition&) = delete;
    ~scc_decomposition();

    // Runs the search; call once, before any query.
    void compute();

    const tgba* decomposed_automaton() const { return automaton_; }
    unsigned component_count() const { return scc_map_.size(); }
    // Any copy of a reachable state will do; s stays the caller's.
    unsigned scc_of_state(const state* s) const;
    unsigned initial_component() const;

    const successor_map& successors_of(unsigned n) const;
    bool is_trivial(unsigned n) const;
    // Non-trivial and its inner transitions carry every acceptance
    // condition of the automaton.
    bool is_accepting_component(unsigned n) const;
    const condition_set& conditions_of(unsigned n) const;
    bdd propositions_of(unsigned n) const;
    bdd reachable_propositions_of(unsigned n) const;
    bdd acceptance_of(unsigned n) const;
    bdd useful_acceptance_of(unsigned n) const;
    const state_list& states_in(unsigned n) const;
    const state* representative_state(unsigned n) const;
    unsigned self_loop_count() const { return self_loop_count_; }

  private:
    const component& at(unsigned n) const;
    unsigned close_component();
    void update_reachable_propositions();

    const tgba* automaton_;
    std::list<component> root_;
    std::deque<bdd> arc_acc_;
    std::deque<bdd> arc_cond_;
    std::unordered_map<const state*, int, state_hash_functor,
                       state_equal_functor>
      h_;
    int dfs_counter_;
    std::deque<std::pair<const state*, tgba_succ_iterator*>> dfs_stack_;
    // A deque: closing a component never relocates the earlier records,
    // whose copies would allocate (a bdd has no move constructor).
    std::deque<component> scc_map_;
    unsigned self_loop_count_;
  };
}
