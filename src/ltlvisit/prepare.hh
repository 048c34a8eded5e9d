#pragma once

namespace vesk::ltl
{
  class formula;

  // The rewriting a formula goes through before the tableau expands it:
  // abbreviations removed, negations pushed down to the atoms, then
  // reduce_to_fixpoint with reduce_options (skipped when they are 0).
  // f keeps its reference; the result carries a new one.
  formula* prepare_for_tableau(const formula* f, unsigned reduce_options);

  // What the program hands to its translators: the above with the basic
  // rules, and abbreviations removed once more from the reduced formula.
  // f keeps its reference; the result carries a new one.
  formula* prepare_input(const formula* f);
}
