#pragma once

#include "tgba/tgbascc.hh"
#include "tgbaalgos/scc.hh"

#include <string>
#include <vector>

namespace vesk
{
  // An SCC view that also knows, for every SCC, the conditions of the
  // transitions that can still be taken from its states: inside the SCC,
  // on the arcs between SCCs reachable from it and inside those SCCs.
  class future_conditions_collector : public tgba_scc
  {
  public:
    using condition_set = scc_decomposition::condition_set;

    explicit future_conditions_collector(const tgba* aut, bool show = false);

    // The set of the SCC of a reachable state; it lives as long as the
    // collector.
    const condition_set& future_conditions(const state* s) const;

    // With show, the text of the SCC view, a Graphviz line break and the
    // state's future conditions as formulas, "[c1, c2]".
    std::string state_to_string(const state* s) const override;

  private:
    std::vector<condition_set> future_conditions_;
  };
}
