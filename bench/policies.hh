#pragma once

// The parallel check's policies as the benchmarks run them.

#include "fasttgbaalgos/ec/concurec/dead_share.hh"

#include <map>

namespace vesk::bench
{
  inline const char* const policy_names[] = {
    "FULL_TARJAN", "FULL_DIJKSTRA", "MIXED", "FULL_TARJAN_EC",
    "FULL_DIJKSTRA_EC", "MIXED_EC", "DECOMP_EC", "REACHABILITY_EC",
    "DECOMP_EC_SEQ", "DECOMP_TACAS13_TARJAN", "DECOMP_TACAS13_DIJKSTRA",
    "DECOMP_TACAS13_NDFS", "DECOMP_TACAS13_UC13", "DECOMP_TACAS13_TUC13",
    "ASYNC_DIJKSTRA", "W2_ASYNC_DIJKSTRA", "W3_ASYNC_DIJKSTRA",
    "W4_ASYNC_DIJKSTRA", "FINE_GRAIN_DIJKSTRA", "ASYNC_DECOMP_EC_W1",
    "ASYNC_DECOMP_EC_W2", "ASYNC_DECOMP_EC_W3", "ASYNC_DECOMP_EC_SEQ_W1",
    "ASYNC_DECOMP_EC_SEQ_W2", "ASYNC_DECOMP_EC_SEQ_W3"};
  inline constexpr int policy_count = 25;

  // Whether the policy runs with n threads on an automaton without weak
  // or terminal part: the asynchronous ones need a producer besides their
  // consumers.
  inline bool
  runnable(int p, int n)
  {
    static const std::map<int, int> least = {
      {ASYNC_DIJKSTRA, 2},         {W2_ASYNC_DIJKSTRA, 3},
      {W3_ASYNC_DIJKSTRA, 4},      {W4_ASYNC_DIJKSTRA, 5},
      {ASYNC_DECOMP_EC_W1, 2},     {ASYNC_DECOMP_EC_W2, 3},
      {ASYNC_DECOMP_EC_W3, 4},     {ASYNC_DECOMP_EC_SEQ_W1, 2},
      {ASYNC_DECOMP_EC_SEQ_W2, 3}, {ASYNC_DECOMP_EC_SEQ_W3, 4}};
    auto i = least.find(p);
    return i == least.end() || n >= i->second;
  }

  // Whether the policy decides emptiness of a whole automaton with its
  // thread count: the SCC-only policies never report a cycle, the
  // reachability workers look for terminal states only, and the
  // single-thread decompositions run one strong worker whatever the
  // count (they are measured at one thread).
  inline bool
  checks_emptiness(int p, int n)
  {
    if (p == FULL_TARJAN || p == FULL_DIJKSTRA || p == MIXED
        || p == REACHABILITY_EC)
      return false;
    if (p >= DECOMP_TACAS13_TARJAN && p <= DECOMP_TACAS13_TUC13)
      return n == 1;
    return runnable(p, n);
  }
}
