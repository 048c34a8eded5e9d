#pragma once

#include "tgba/state.hh"
#include "tgba/tgba.hh"

#include <bdd.h>

#include <string>

namespace vesk
{
  // A state of a union: a state of the left operand, a state of the right
  // operand, or (neither) the fresh initial state.  It owns the part it
  // holds.
  class state_union final : public state
  {
  public:
    // Takes over the part given; both null for the fresh state.
    state_union(const state* left, const state* right);
    state_union(const state_union&) = delete;
    state_union& operator=(const state_union&) = delete;

    // The fresh state first, then the left states, then the right ones.
    int compare(const state* other) const override;
    std::size_t hash_value() const override;
    state* duplicate() const override;

    const state* left() const { return left_; }
    const state* right() const { return right_; }

  private:
    ~state_union() override;

    const state* left_;
    const state* right_;
  };

  // The union of two automata over one dictionary, on the fly: a fresh
  // initial state whose transitions are those of both operands' initial
  // states (left first), after which a run stays in one operand.  An
  // acceptance variable used by both operands stays one condition; each
  // transition of one operand also carries every condition that only the
  // other operand has.  The operands are not owned and must outlive the
  // union.
  class tgba_union : public tgba
  {
  public:
    tgba_union(const tgba* left, const tgba* right);
    ~tgba_union() override;

    state* initial_state() const override;
    tgba_succ_iterator*
    successors(const state* local_state, const state* global_state = nullptr,
               const tgba* global_automaton = nullptr) const override;
    bdd_dict* get_dict() const override;
    std::string state_to_string(const state* s) const override;
    state* projected_state(const state* s, const tgba* t) const override;
    bdd all_acceptance_conditions() const override;
    bdd negated_acceptance_conditions() const override;

  protected:
    bdd compute_condition_union(const state* s) const override;
    bdd compute_condition_variables(const state* s) const override;

  private:
    bdd_dict* dict_;
    const tgba* left_;
    const tgba* right_;
    bdd not_left_acc_;
    bdd not_right_acc_;
    bdd right_only_neg_;
    bdd left_only_neg_;
    bdd all_acceptance_conditions_;
    bdd neg_acceptance_conditions_;
  };
}
