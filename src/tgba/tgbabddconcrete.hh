#pragma once

#include "tgba/tgba.hh"
#include "tgba/tgbabddcoredata.hh"

#include <bdd.h>

#include <string>

namespace vesk
{
  class tgba_bdd_factory;

  // An automaton whose transition relation is one BDD (an encoding), with
  // states as BDDs over its Now variables and successors computed
  // symbolically.  It keeps its own copy of the factory's record and
  // claims every variable the factory holds, so the factory may go first.
  class tgba_bdd_concrete : public tgba
  {
  public:
    explicit tgba_bdd_concrete(const tgba_bdd_factory& fact);
    tgba_bdd_concrete(const tgba_bdd_factory& fact, const bdd& init);
    ~tgba_bdd_concrete() override;

    // Keeps the states of init that have a successor; init is updated
    // too.
    virtual void assign_initial_state(bdd& init);
    bdd initial_bdd() const { return init_; }
    const tgba_bdd_encoding& encoding() const { return data_; }
    // Cuts the transitions that cannot lie on an accepting run from the
    // initial state.
    void prune_unaccepting_sccs();

    state* initial_state() const override;
    // With a global automaton, the letters are first narrowed to those it
    // allows from the global state.
    tgba_succ_iterator*
    successors(const state* local_state, const state* global_state = nullptr,
               const tgba* global_automaton = nullptr) const override;
    bdd_dict* get_dict() const override;
    std::string state_to_string(const state* s) const override;
    bdd all_acceptance_conditions() const override;
    bdd negated_acceptance_conditions() const override;

  protected:
    bdd compute_condition_union(const state* s) const override;
    bdd compute_condition_variables(const state* s) const override;

  private:
    tgba_bdd_encoding data_;
    bdd init_;
  };
}
