#pragma once

#include "tgba/tgba.hh"

#include <bdd.h>

#include <string>

namespace vesk
{
  // A transition-based generalized Büchi automaton seen as a state-based
  // one, on the fly: a state pairs a state of the wrapped automaton with
  // the acceptance conditions of the transition that entered it, and that
  // set is the state's acceptance.  Transitions keep their conditions and
  // acceptance, so the view accepts the wrapped automaton's language.
  // With emulate_if_none, an automaton without acceptance conditions gets
  // one condition (named by the constant true formula) that every state
  // and every transition carries.  The wrapped automaton is not owned and
  // must outlive the view.
  class tgba_sgba_proxy : public tgba
  {
  public:
    tgba_sgba_proxy(const tgba* a, bool emulate_if_none);
    ~tgba_sgba_proxy() override;

    state* initial_state() const override;
    tgba_succ_iterator*
    successors(const state* local_state, const state* global_state = nullptr,
               const tgba* global_automaton = nullptr) const override;
    bdd_dict* get_dict() const override;
    std::string state_to_string(const state* s) const override;
    bdd all_acceptance_conditions() const override;
    bdd negated_acceptance_conditions() const override;

    // The acceptance conditions that state s carries.
    bdd state_acceptance(const state* s) const;

  protected:
    bdd compute_condition_union(const state* s) const override;
    bdd compute_condition_variables(const state* s) const override;

  private:
    const tgba* automaton_;
    bool emulating_;
    bdd emulated_acc_;
  };
}
