/*
 * Forwards every automaton query to the wrapped automaton and adds SCC lookups on top. The
 * constructor computes the decomposition before any query can be made. state_to_string is the only
 * answer that changes: it appends the state's SCC number when show_ is set. Unlike tgba_proxy,
 * this view claims no dictionary variables.
 */
#include "tgba/tgbascc.hh"

namespace vesk
{
  tgba_scc::tgba_scc(const tgba* aut, bool show)
    : wrapped_(aut), decomposition_(aut), show_(show)
  {
    // Computed eagerly, so scc_of_state and state_to_string can answer right away, without
    // exploring the automaton again.
    decomposition_.compute();
  }

  unsigned
  tgba_scc::scc_of_state(const state* s) const
  {
    return decomposition_.scc_of_state(s);
  }

  state*
  tgba_scc::initial_state() const
  {
    return wrapped_->initial_state();
  }

  tgba_succ_iterator*
  tgba_scc::successors(const state* local_state, const state* global_state,
                       const tgba* global_automaton) const
  {
    return wrapped_->successors(local_state, global_state, global_automaton);
  }

  bdd_dict*
  tgba_scc::get_dict() const
  {
    return wrapped_->get_dict();
  }

  std::string
  tgba_scc::state_to_string(const state* s) const
  {
    std::string res = wrapped_->state_to_string(s);
    if (show_)
      res += "\\nSCC #" + std::to_string(scc_of_state(s));
    return res;
  }

  std::string
  tgba_scc::transition_to_string(const tgba_succ_iterator* it) const
  {
    return wrapped_->transition_to_string(it);
  }

  state*
  tgba_scc::projected_state(const state* s, const tgba* t) const
  {
    return wrapped_->projected_state(s, t);
  }

  bdd
  tgba_scc::all_acceptance_conditions() const
  {
    return wrapped_->all_acceptance_conditions();
  }

  bdd
  tgba_scc::negated_acceptance_conditions() const
  {
    return wrapped_->negated_acceptance_conditions();
  }

  bdd
  tgba_scc::compute_condition_union(const state* s) const
  {
    return wrapped_->condition_union(s);
  }

  bdd
  tgba_scc::compute_condition_variables(const state* s) const
  {
    return wrapped_->condition_variables(s);
  }
}
