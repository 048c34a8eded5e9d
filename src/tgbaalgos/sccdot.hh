#pragma once

#include <iosfwd>

namespace vesk
{
  class scc_decomposition;
  class tgba;

  // The graph of SCCs in Graphviz: one box per SCC (bold when accepting),
  // one arc per successor SCC labelled with its condition.  verbose adds
  // the size, acceptance, conditions and propositions of each SCC.
  std::ostream& write_scc_graph_dot(const scc_decomposition& d,
                                    std::ostream& os, bool verbose);
  std::ostream& write_scc_graph_dot(const tgba* a, std::ostream& os,
                                    bool verbose);
}
