// The counters of the statistics lines go past 2^31 (a search of that many
// transitions is too long for a test, so the counters start just below).

#include "fasttgbaalgos/ec/check_table.hh"
#include "support/fast_automata.hh"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using namespace vesk;
using test::counting_automaton;
using test::fast_tables;

namespace
{
  constexpr std::int64_t near = std::numeric_limits<std::int32_t>::max();

  template <typename C>
  struct started_near_overflow : C
  {
    template <typename... Args>
    explicit started_near_overflow(Args... args) : C(args...)
    {
      this->transition_count_ = near;
      this->state_count_ = near;
    }
  };

  // The statistics line of C over a cycle of three states, with the
  // transition and state counters started at 2^31 - 1.
  template <typename C, typename... Args>
  std::string
  line_of(Args... args)
  {
    fast_tables t;
    counting_automaton a(t, 0, {{0, 1}, {1, 2}, {2, 2}});
    simple_instance_factory f(&a);
    started_near_overflow<C> c(&f, args...);
    c.check();
    return c.statistics_csv();
  }

  const std::string three_more = std::to_string(near + 3);
}

TEST(counters, eleven_column_lines_count_past_2_to_the_31)
{
  std::vector<std::string> lines = {
    line_of<tarjan_scc>(std::string("")),
    line_of<dijkstra_scc>(std::string("")),
    line_of<dijkstracheck>(std::string("")),
    line_of<opt_tarjan_scc>(std::string(""), false, 0),
    line_of<opt_tarjan_ec>(std::string(""), false, 0),
    line_of<opt_dijkstra_scc>(std::string(""), false, 0),
    line_of<opt_dijkstra_ec>(std::string(""), false, 0),
    line_of<union_scc>(std::string("")),
    line_of<lazycheck>(std::string("")),
    line_of<unioncheck>(std::string("")),
    line_of<tarjanunioncheck>(std::string("")),
  };
  for (const std::string& line : lines)
    {
      EXPECT_EQ(test::column(line, 7), three_more) << line;
      EXPECT_EQ(test::column(line, 8), three_more) << line;
    }
  std::string s = line_of<stats>(std::string(""), false);
  EXPECT_EQ(test::column(s, 0), three_more);
  EXPECT_EQ(test::column(s, 1), three_more);
}
