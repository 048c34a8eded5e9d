#pragma once

namespace vesk
{
  class scc_decomposition;
  class tgba;

  // Whether every accepting SCC of aut is one state whose only transition
  // is a self-loop on true.  sm is a computed decomposition of aut, which
  // stays the caller's, or null to let the test make its own.
  bool is_guarantee(const tgba* aut, const scc_decomposition* sm = nullptr);

  // Whether every transition reachable from the initial state carries all
  // acceptance conditions.
  bool is_weak_deterministic_safety(const tgba* aut);
}
