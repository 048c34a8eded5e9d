#pragma once

namespace vesk
{
  class tgba;

  // The complement of a weak deterministic Büchi automaton with at most
  // one acceptance condition, on the fly: the same states plus a sink
  // "(*)" that reads every letter the input does not, with the acceptance
  // of every transition swapped.  An input without acceptance conditions
  // accepts every infinite run, so only the transitions to and on the sink
  // accept.  Nothing checks that the input is weak and deterministic.  The
  // caller owns the result and deletes it before the input.
  tgba* weak_deterministic_complement(const tgba* input);
}
