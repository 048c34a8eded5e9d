#pragma once

#include "tgba/tgba.hh"
#include "tgbaalgos/scc.hh"

#include <string>

namespace vesk
{
  // A view of an automaton that knows the SCC of every reachable state,
  // computed once at construction, and can show it in state texts.  The
  // wrapped automaton is not owned and must outlive the view; the view
  // registers nothing in the dictionary.
  class tgba_scc : public tgba
  {
  public:
    explicit tgba_scc(const tgba* aut, bool show = false);

    // The SCC number of a reachable state.
    unsigned scc_of_state(const state* s) const;

    state* initial_state() const override;
    tgba_succ_iterator*
    successors(const state* local_state, const state* global_state = nullptr,
               const tgba* global_automaton = nullptr) const override;
    bdd_dict* get_dict() const override;
    // With show, the wrapped text, a Graphviz line break ("\\n") and
    // "SCC #" with the state's SCC number.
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
    scc_decomposition decomposition_;
    bool show_;
  };
}
