#pragma once

#include "misc/optionmap.hh"

namespace vesk
{
  class emptiness_check;
  class tgba;

  // The optimised form of Tau03 (row "Tau03_opt"), for any number of
  // acceptance conditions: states on the blue stack are cyan, each with
  // the weight of the acceptance conditions on the blue path when it was
  // reached, so that a transition back to one of them closes a cycle
  // whose conditions are known at once; red searches start from the
  // forward steps as well as from the backtracks.
  //
  // Options, read once when the check is built: "weights" (default 1)
  // keeps the weights; "redweights" (default 1, needs "weights") lets red
  // searches use them too; "condstack" (default 0) makes a red search
  // carry the conditions of its own transitions; "ordering" (default 0,
  // needs "condstack") cuts every set accumulated in a state to a prefix
  // of a fixed order of the conditions.
  emptiness_check* new_tau03_opt_search(const tgba* a, option_values o);
}
