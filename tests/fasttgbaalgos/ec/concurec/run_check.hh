#pragma once

// Runs one parallel check with standard output captured, times masked.

#include "fasttgbaalgos/ec/concurec/dead_share.hh"

#include <gtest/gtest.h>

#include <string>

namespace vesk::test
{
  struct check_run
  {
    bool answer;
    // Everything written from construction to destruction, with every
    // elapsed time replaced by T.
    std::string out;
    std::string csv;
  };

  // The number after each occurrence of prefix becomes T.
  inline std::string
  mask_after(const std::string& s, const std::string& prefix)
  {
    std::string res;
    std::size_t i = 0;
    for (std::size_t j; (j = s.find(prefix, i)) != std::string::npos;)
      {
        j += prefix.size();
        res.append(s, i, j - i);
        res += 'T';
        i = j;
        if (i < s.size() && s[i] == '-')
          ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
          ++i;
      }
    res.append(s, i);
    return res;
  }

  inline std::string
  mask_times(const std::string& s)
  {
    std::string res = mask_after(s, "elapsed time = ");
    res = mask_after(res, "VERIFIED,");
    return mask_after(res, "VIOLATED,");
  }

  // Whether the policy accepts n threads on a factory offering parts
  // parts (1 to 3): the asynchronous policies refuse to run without a
  // producer.
  inline bool
  runnable(thread_policy p, int n, int parts)
  {
    int s = n / parts + n % parts;
    switch (p)
      {
      case ASYNC_DIJKSTRA:
      case ASYNC_DECOMP_EC_SEQ_W1:
        return n > 1;
      case W2_ASYNC_DIJKSTRA:
      case ASYNC_DECOMP_EC_SEQ_W2:
        return n > 2;
      case W3_ASYNC_DIJKSTRA:
      case ASYNC_DECOMP_EC_SEQ_W3:
        return n > 3;
      case W4_ASYNC_DIJKSTRA:
        return n > 4;
      case ASYNC_DECOMP_EC_W1:
        return s >= 2;
      case ASYNC_DECOMP_EC_W2:
        return s >= 3;
      case ASYNC_DECOMP_EC_W3:
        return s >= 4;
      default:
        return true;
      }
  }

  inline check_run
  run_check(instance_automaton_factory* f, int threads, thread_policy p,
            bool dump = true)
  {
    check_run r;
    testing::internal::CaptureStdout();
    {
      dead_share c(f, threads, p);
      r.answer = c.check();
      if (dump)
        c.dump_threads();
      r.csv = c.statistics_csv();
    }
    r.out = mask_times(testing::internal::GetCapturedStdout());
    return r;
  }
}
