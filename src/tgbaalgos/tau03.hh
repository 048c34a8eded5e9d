#pragma once

#include "misc/optionmap.hh"

namespace vesk
{
  class emptiness_check;
  class tgba;

  // A nested depth-first check for generalized Büchi automata with at
  // least one acceptance condition (row "Tau03"), without degeneralizing:
  // each visited state accumulates the acceptance conditions that can
  // reach it, pushed forward by red searches when the blue search leaves a
  // state; a state left with every condition lies on an accepting cycle.
  // No option.
  emptiness_check* new_tau03_search(const tgba* a, option_values o);
}
