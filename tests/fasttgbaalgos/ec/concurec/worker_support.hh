#pragma once

// Small helpers for running the parallel check's workers one at a time in
// the tests: their flags, their statistics lines split into fields, and a
// quiet place for the summaries the shared structures print when they are
// destroyed.

#include "fasttgbaalgos/ec/concurec/concur_ec_stat.hh"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace vesk::test
{
  inline std::vector<std::string>
  fields(const std::string& line)
  {
    std::vector<std::string> res;
    std::stringstream in(line);
    for (std::string f; std::getline(in, f, ',');)
      res.push_back(f);
    return res;
  }

  // Runs f with standard output captured and thrown away, unless the test
  // has failed by then: the failure messages of f went there too.
  template<typename F>
  void
  quietly(F f)
  {
    testing::internal::CaptureStdout();
    f();
    std::string out = testing::internal::GetCapturedStdout();
    if (testing::Test::HasFailure())
      std::cout << out;
  }

  struct flags
  {
    shared_flag stop{0};
    shared_flag stop_strong{0};
  };
}
