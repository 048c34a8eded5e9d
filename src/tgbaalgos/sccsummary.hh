#pragma once

#include <bdd.h>

#include <iosfwd>
#include <vector>

namespace vesk
{
  class scc_decomposition;
  class tgba;

  // Counts over the graph of SCCs, from the initial state's SCC.
  struct scc_summary
  {
    unsigned scc_total = 0;
    unsigned accepting_sccs = 0;
    // Not accepting, and no accepting SCC reachable from them.
    unsigned dead_sccs = 0;
    // Path counts stop at the largest unsigned value.
    unsigned accepting_paths = 0;
    unsigned dead_paths = 0;
    unsigned self_loops = 0;
    // Bit n: no accepting SCC is reachable from SCC n (n included).
    std::vector<bool> useless_sccs;
    // The useful acceptance of all accepting SCCs.
    bdd useful_acceptance = bddfalse;

    // Five lines: total, accepting and dead SCCs, accepting and dead paths.
    std::ostream& write(std::ostream& os) const;
  };

  scc_summary build_scc_summary(const scc_decomposition& d);
  scc_summary summarize_sccs(const tgba* a);
}
