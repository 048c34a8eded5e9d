#pragma once

#include "misc/optionmap.hh"

namespace vesk
{
  class emptiness_check;
  class tgba;

  // The improved nested depth-first search of 2005 (row "SE05"), for
  // automata with at most one acceptance condition.  States on the blue
  // stack are cyan, so a transition back to one of them that closes an
  // accepting cycle is seen at once; red searches look for a way back to
  // a cyan state.  After a result, check() resumes the search.
  //
  // Options: "bsh" (default 0), when not 0, keeps two bits per state in a
  // table of that many bytes: an empty answer is then not certain
  // (is_reliable() is false), a counterexample found is genuine.  A
  // negative value throws std::invalid_argument.  "ar:from_stack" (default
  // 0) on a result reads the run straight from the stacks.
  emptiness_check* new_se05_search(const tgba* a, option_values o);
}
