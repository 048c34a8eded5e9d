#pragma once

#include "fasttgbaalgos/ec/dijkstra_scc.hh"

#include <string>

namespace vesk
{
  // The emptiness check on Dijkstra's scheme: each root carries the marks
  // seen inside its component, and the search stops as soon as a merge
  // yields a component carrying every mark.  It searches as dijkstra_scc
  // does and takes the same options.
  class dijkstracheck : public dijkstra_scc
  {
  public:
    dijkstracheck(instance_automaton_factory* i, std::string option = "");

    void enter_state(const fasttgba_state* s) override;
    bool merge_on_back_edge(const fasttgba_state* d) override;
  };
}
