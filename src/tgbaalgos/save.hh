#pragma once

#include <iosfwd>

namespace vesk
{
  class tgba;

  // Writes g as a listing: "acc =" with the names of its acceptance
  // conditions, then one line per transition of each reachable state, in
  // breadth-first order: the quoted source, destination and condition,
  // then the quoted names of the transition's acceptance conditions.
  std::ostream& write_automaton_text(std::ostream& os, const tgba* g);
}
