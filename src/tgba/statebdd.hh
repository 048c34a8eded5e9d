#pragma once

#include "tgba/state.hh"

#include <bdd.h>

namespace vesk
{
  // A state of a BDD-encoded automaton: a BDD over the Now variables, one
  // state when it is a full valuation, a set of states otherwise.  BDDs
  // are canonical, so two states on one BDD are equal.
  class state_bdd final : public state
  {
  public:
    explicit state_bdd(const bdd& b) : bdd_(b) {}

    int compare(const state* other) const override;
    std::size_t hash_value() const override;
    state* duplicate() const override;

    bdd value() const { return bdd_; }

  private:
    bdd bdd_;
  };
}
