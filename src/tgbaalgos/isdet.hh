#pragma once

namespace vesk
{
  class tgba;

  // States with two outgoing conditions that overlap.  Without count_all
  // the search stops at the first one.
  unsigned count_nondeterministic_states(const tgba* a, bool count_all);
  unsigned nondeterministic_state_total(const tgba* a);
  bool is_deterministic_automaton(const tgba* a);
  // Every reachable state has a transition for every assignment (a state
  // without transitions makes the automaton incomplete).
  bool is_complete_automaton(const tgba* a);
}
