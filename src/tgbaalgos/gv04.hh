#pragma once

#include "misc/optionmap.hh"

namespace vesk
{
  class emptiness_check;
  class tgba;

  // The single-pass check of 2004 (row "GV04"): Tarjan's SCC algorithm
  // on the fly, for automata with at most one acceptance condition.  It
  // stops as soon as a lowlink reaches below the last accepting transition
  // of the depth-first path; its result reads the run from the stack,
  // searching only inside the accepting component.  No option.
  emptiness_check* new_gv04_check(const tgba* a, option_values o);
}
