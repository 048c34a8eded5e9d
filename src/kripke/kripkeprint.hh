#pragma once

#include <iosfwd>

namespace vesk
{
  class tgba;

  // One line per state reachable from the initial state, in breadth-first
  // order: the quoted name, the quoted condition, then the quoted name of
  // each successor, ending with ";".  a must be a Kripke structure.  A
  // structure without any state prints nothing.
  std::ostream& print_kripke_reachable(std::ostream& os, const tgba* a);

  // The same with states named S1, S2, ... in breadth-first order.
  std::ostream& print_kripke_reachable_renumbered(std::ostream& os,
                                                  const tgba* a);
}
