#pragma once

#include "misc/optionmap.hh"

namespace vesk
{
  class emptiness_check;
  class tgba;

  // The nested depth-first search of 1990 (row "CVWY90"), for automata
  // with at most one acceptance condition.  A blue search explores the
  // automaton; from each accepting transition to a state not yet reached
  // in red, a red search looks for a way back to the transition's source.
  // After a result, check() resumes the search for a further one.
  //
  // Options: "bsh" (default 0), when not 0, keeps two bits per state in a
  // table of that many bytes instead of every state: far less memory, but
  // an empty answer is then not certain (is_reliable() is false), while a
  // counterexample found is genuine.  A negative value throws
  // std::invalid_argument.  "ar:from_stack" (default 0) on a result reads
  // the run straight from the stacks instead of rebuilding a shorter one.
  emptiness_check* new_magic_search(const tgba* a, option_values o);
}
