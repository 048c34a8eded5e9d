/*
 * Forwards every automaton query to the wrapped automaton unchanged, so a subclass overrides only
 * the answers it changes. Construction and destruction pair up in the dictionary: the constructor
 * claims all of the wrapped automaton's variables for the proxy, and the destructor releases that
 * claim, so the variables stay registered while the proxy lives.
 */
#include "tgba/tgbaproxy.hh"

#include "tgba/bdddict.hh"

namespace vesk
{
  tgba_proxy::tgba_proxy(const tgba* original) : wrapped_(original)
  {
    // get_dict() reads through wrapped_, so wrapped_ must already be set here, as the initializer
    // list ensures.
    get_dict()->claim_all_vars_of(wrapped_, this);
  }

  tgba_proxy::~tgba_proxy()
  {
    get_dict()->release_all_vars_of(this);
  }

  state*
  tgba_proxy::initial_state() const
  {
    return wrapped_->initial_state();
  }

  tgba_succ_iterator*
  tgba_proxy::successors(const state* local_state, const state* global_state,
                         const tgba* global_automaton) const
  {
    return wrapped_->successors(local_state, global_state, global_automaton);
  }

  bdd_dict*
  tgba_proxy::get_dict() const
  {
    return wrapped_->get_dict();
  }

  std::string
  tgba_proxy::state_to_string(const state* s) const
  {
    return wrapped_->state_to_string(s);
  }

  std::string
  tgba_proxy::transition_to_string(const tgba_succ_iterator* it) const
  {
    return wrapped_->transition_to_string(it);
  }

  state*
  tgba_proxy::projected_state(const state* s, const tgba* t) const
  {
    return wrapped_->projected_state(s, t);
  }

  bdd
  tgba_proxy::all_acceptance_conditions() const
  {
    return wrapped_->all_acceptance_conditions();
  }

  bdd
  tgba_proxy::negated_acceptance_conditions() const
  {
    return wrapped_->negated_acceptance_conditions();
  }

  bdd
  tgba_proxy::compute_condition_union(const state* s) const
  {
    // The wrapped automaton's compute_condition_union is protected and cannot be called through a
    // tgba pointer, so the public condition_union is used instead.
    return wrapped_->condition_union(s);
  }

  bdd
  tgba_proxy::compute_condition_variables(const state* s) const
  {
    return wrapped_->condition_variables(s);
  }
}
