#pragma once

#include <iosfwd>

namespace vesk
{
  class tgba;
  class dotty_decorator;

  // Writes the reachable part of a as a Graphviz digraph: states numbered
  // from 1 in breadth-first discovery order, one edge per transition
  // labelled with its condition and its acceptance set, and an invisible
  // node 0 pointing at the initial state.  With state_based, states found
  // accepting get a double border.  A null dd means the default decorator.
  std::ostream& write_dotty(std::ostream& os, const tgba* a,
                            bool state_based = false,
                            dotty_decorator* dd = nullptr);
}
