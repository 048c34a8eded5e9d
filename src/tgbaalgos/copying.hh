#pragma once

#include "tgba/bdddict.hh"
#include "tgba/succiter.hh"
#include "tgba/tgbaexplicit.hh"

#include <bdd.h>

namespace vesk
{
  // Gives t, a transition of the explicit automaton aut, the condition
  // cond after registering cond's variables for aut.  A copy claims what
  // it copies itself: the automaton it reads from may own none of those
  // variables (a wrapper registers only what it adds), and they must not
  // go back to the dictionary while the copy uses them.
  template <typename Aut>
  void
  set_copied_condition(Aut* aut, explicit_transition& t, const bdd& cond)
  {
    aut->get_dict()->claim_proposition_vars_in(cond, aut);
    t.condition = cond;
  }

  // The valuations that no transition under si reads; si is left done.
  inline bdd
  uncovered_valuations(tgba_succ_iterator* si)
  {
    bdd missing = bddtrue;
    for (si->to_first(); !si->done(); si->to_next())
      missing &= !si->transition_condition();
    return missing;
  }
}
