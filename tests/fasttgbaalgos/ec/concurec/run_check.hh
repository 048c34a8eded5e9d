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
