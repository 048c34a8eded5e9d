#pragma once

#include "tgba/state.hh"
#include "tgba/succiter.hh"

#include <bdd.h>

#include <string>

namespace vesk
{
  class bdd_dict;

  // A transition-based generalized Büchi automaton, seen through its
  // states and successor iterators.  A transition is (destination,
  // condition, acceptance conditions): the condition is a BDD over
  // proposition variables of the dictionary, the acceptance conditions a
  // disjunction of acceptance minterms.
  //
  // Ownership: every state handed out belongs to the caller until it is
  // given back with release(); every iterator returned by successors()
  // belongs to the caller, who deletes it.  Each automaton registers its
  // BDD variables in the dictionary under itself and releases them when it
  // is destroyed.
  class tgba
  {
  protected:
    tgba();

  public:
    tgba(const tgba&) = delete;
    tgba& operator=(const tgba&) = delete;
    virtual ~tgba();

    virtual state* initial_state() const = 0;
    // The two trailing arguments are passed on by wrappers to the automata
    // they wrap; plain automata ignore them.
    virtual tgba_succ_iterator*
    successors(const state* s, const state* global_state = nullptr,
               const tgba* global_automaton = nullptr) const = 0;
    virtual bdd_dict* get_dict() const = 0;
    virtual std::string state_to_string(const state* s) const = 0;
    // An optional note on the transition under it; empty by default.
    virtual std::string transition_to_string(const tgba_succ_iterator* it) const;
    // The state of t that s stands for (owned by the caller), or null when
    // t takes no part in this automaton.
    virtual state* projected_state(const state* s, const tgba* t) const;
    virtual bdd all_acceptance_conditions() const = 0;
    // Counted once from all_acceptance_conditions() and then remembered.
    virtual unsigned number_of_acceptance_conditions() const;
    virtual bdd negated_acceptance_conditions() const = 0;

    // Cached forms of compute_condition_union / compute_condition_variables:
    // one entry each, so asking twice about one state costs one compare.
    bdd condition_union(const state* s) const;
    bdd condition_variables(const state* s) const;

  protected:
    // The disjunction of the conditions of the transitions leaving s.
    virtual bdd compute_condition_union(const state* s) const = 0;
    // The cube of the variables those conditions use.
    virtual bdd compute_condition_variables(const state* s) const = 0;

    // For automata that free their own states before this base destructor
    // runs: the cached states must then be dropped without release().
    void forget_cached_states() const;
    // For automata whose states live in storage that goes away before
    // this base destructor runs: the cached states are given back early.
    void release_cached_states() const;

  private:
    mutable const state* last_union_state_;
    mutable const state* last_variables_state_;
    mutable bdd last_union_;
    mutable bdd last_variables_;
    mutable int acceptance_count_;
  };
}
