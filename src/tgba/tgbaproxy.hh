#pragma once

#include "tgba/tgba.hh"

#include <string>

namespace vesk
{
  // An automaton that stands for another one and answers every query by
  // asking it: the base of views that change only a few answers.  The
  // wrapped automaton is not owned and must outlive the proxy; the proxy
  // co-owns its variables.
  class tgba_proxy : public tgba
  {
  public:
    explicit tgba_proxy(const tgba* original);
    ~tgba_proxy() override;

    state* initial_state() const override;
    tgba_succ_iterator*
    successors(const state* local_state, const state* global_state = nullptr,
               const tgba* global_automaton = nullptr) const override;
    bdd_dict* get_dict() const override;
    std::string state_to_string(const state* s) const override;
    std::string
    transition_to_string(const tgba_succ_iterator* it) const override;
    state* projected_state(const state* s, const tgba* t) const override;
    bdd all_acceptance_conditions() const override;
    bdd negated_acceptance_conditions() const override;

  protected:
    bdd compute_condition_union(const state* s) const override;
    bdd compute_condition_variables(const state* s) const override;

    const tgba* wrapped_;
  };
}
