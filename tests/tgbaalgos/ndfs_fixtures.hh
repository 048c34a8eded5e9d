#pragma once

// Helpers for the tests of the nested depth-first checks and the run
// tools: checks made through the registry, their statistics by name, and
// the independent validation of the runs they return.

#include "support/emptiness.hh"
#include "tgbaalgos/emptiness.hh"
#include "tgbaalgos/emptiness_stats.hh"
#include "tgbaalgos/reducerun.hh"
#include "tgbaalgos/replayrun.hh"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>

namespace vesk::test
{
  inline option_values
  options(const char* text)
  {
    option_values o;
    EXPECT_EQ(o.parse_text(text), nullptr) << text;
    return o;
  }

  // A check made by the registry from a name with options.
  inline std::unique_ptr<emptiness_check>
  registry_check(const std::string& text, const tgba* a)
  {
    const char* error = nullptr;
    std::unique_ptr<emptiness_check_builder> b(
      emptiness_check_builder::parse(text.c_str(), &error));
    EXPECT_NE(b, nullptr) << text;
    EXPECT_EQ(error, nullptr) << text;
    if (!b)
      return nullptr;
    return std::unique_ptr<emptiness_check>(b->make_check(a));
  }

  inline std::optional<unsigned>
  stat(const unsigned_statistics* s, const char* name)
  {
    if (!s)
      return std::nullopt;
    return s->get(name);
  }

  inline std::string
  statistics_text(const emptiness_check& c)
  {
    std::ostringstream os;
    c.write_statistics(os);
    return os.str();
  }

  // What is wrong with run as an accepting run of a, checked by the
  // independent validator and by replay_run, or "".
  inline std::string
  checked_run_defect(const tgba* a, const tgba_run* run)
  {
    std::string defect = run_defect(a, run);
    if (!defect.empty())
      return defect;
    std::ostringstream os;
    if (!replay_run(os, a, run))
      return "replay_run refuses it:\n" + os.str();
    return "";
  }

  // The same for run and for its shortened form, whose cycle may not be
  // longer.
  inline std::string
  run_and_shortened_defect(const tgba* a, const tgba_run* run)
  {
    std::string defect = checked_run_defect(a, run);
    if (!defect.empty())
      return defect;
    std::unique_ptr<tgba_run> s(shorten_run(a, run));
    defect = checked_run_defect(a, s.get());
    if (!defect.empty())
      return "shortened: " + defect;
    if (s->cycle.size() > run->cycle.size())
      return "the shortened cycle is longer";
    return "";
  }
}
