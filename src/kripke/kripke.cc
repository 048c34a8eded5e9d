/*
 * Gives state-labelled structures their letters and acceptance. The condition union of a state is
 * its condition, and the condition variables are that condition's support. A plain Kripke
 * structure has no acceptance conditions.
 */
#include "kripke/kripke.hh"

#include "tgba/bddsupport.hh"

namespace vesk
{
  bdd
  fair_kripke::compute_condition_union(const state* s) const
  {
    return condition_of_state(s);
  }

  bdd
  fair_kripke::compute_condition_variables(const state* s) const
  {
    return support_cube(condition_of_state(s));
  }

  bdd
  kripke::all_acceptance_conditions() const
  {
    // With no acceptance conditions, the set of all of them is false, their negation is true and
    // every state's acceptance is true.
    return bddfalse;
  }

  bdd
  kripke::negated_acceptance_conditions() const
  {
    return bddtrue;
  }

  bdd
  kripke::acceptance_of_state(const state*) const
  {
    return bddtrue;
  }
}
