#pragma once

#include "tgba/tgbaexplicit.hh"

namespace vesk
{
  class tgba;

  // The complement of a deterministic transition-based generalized Büchi
  // automaton, with one acceptance condition.  State n of the input
  // (depth-first number, initial state 1) keeps label n, label 0 is an
  // accepting sink for what a state does not read, and copy k of state n,
  // labelled k - (number of conditions) * n, is where a run stays for ever
  // while avoiding condition k.  Determinism is not checked.  The caller
  // owns the result.
  tgba_explicit_number* complement_deterministic(const tgba* aut);
}
