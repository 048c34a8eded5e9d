#pragma once

#include "tgba/succiter.hh"
#include "tgba/tgba.hh"

#include <bdd.h>

namespace vesk
{
  // An automaton whose labels sit on its states: every transition leaving
  // a state reads that state's condition, so the union of the letters of
  // its transitions is the state's condition.
  class fair_kripke : public tgba
  {
  public:
    virtual bdd condition_of_state(const state* s) const = 0;
    virtual bdd acceptance_of_state(const state* s) const = 0;

  protected:
    bdd compute_condition_union(const state* s) const override;
    bdd compute_condition_variables(const state* s) const override;
  };

  // A Kripke structure has no acceptance conditions: every infinite run
  // counts.
  class kripke : public fair_kripke
  {
  public:
    bdd all_acceptance_conditions() const override;
    bdd negated_acceptance_conditions() const override;
    bdd acceptance_of_state(const state* s) const override;
  };

  // Iterators of fair structures report one condition and one acceptance
  // set for every transition of the state they list.
  class fair_kripke_succ_iterator : public tgba_succ_iterator
  {
  public:
    fair_kripke_succ_iterator(const bdd& cond, const bdd& acc)
      : condition_(cond), acceptance_(acc)
    {
    }

    bdd transition_condition() const override { return condition_; }
    bdd transition_acceptance() const override { return acceptance_; }

  protected:
    bdd condition_;
    bdd acceptance_;
  };

  class kripke_succ_iterator : public tgba_succ_iterator
  {
  public:
    explicit kripke_succ_iterator(const bdd& cond) : condition_(cond) {}

    bdd transition_condition() const override { return condition_; }
    bdd transition_acceptance() const override { return bddfalse; }

  protected:
    bdd condition_;
  };
}
