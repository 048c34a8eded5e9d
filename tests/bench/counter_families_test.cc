// The counter products of the benchmarks: their size against closed
// formulas, and Spin's search of the Promela model with the library's never
// claim against the fast check on the same product (same states, same
// transitions, same answer), which is what makes the benchmark's
// comparison with Spin a comparison of two searches of one graph.

#include "fast_families.hh"

#include "fasttgbaalgos/ec/ec.hh"
#include "fasttgbaalgos/ec/opt/opt_dijkstra_scc.hh"
#include "support/scratch_directory.hh"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>

using namespace vesk;
using namespace vesk::bench;

namespace
{
  struct searched
  {
    bool nonempty;
    std::int64_t states;
    std::int64_t transitions;
  };

  std::int64_t
  column(const std::string& line, int k)
  {
    std::size_t start = 0;
    for (int i = 1; i < k; ++i)
      start = line.find(',', start) + 1;
    return std::stoll(line.substr(start));
  }

  searched
  fast_search(const counter_params& c, const std::string& property)
  {
    counter_product p(c, property);
    simple_instance_factory f(p.product.get());
    opt_dijkstra_ec check(&f, "", false, 0);
    bool nonempty = check.check();
    std::string line = check.statistics_csv();
    return {nonempty, column(line, 9), column(line, 8)};
  }

  std::int64_t
  power(std::int64_t k, int n)
  {
    std::int64_t r = 1;
    while (n--)
      r *= k;
    return r;
  }

  std::int64_t
  pan_figure(const std::string& log, const std::string& what)
  {
    std::smatch m;
    std::regex re("([0-9.e+]+) " + what);
    if (!std::regex_search(log, m, re))
      return -1;
    return std::int64_t(std::stod(m[1]));
  }
}

// K^N system states with the property's first state, and, with the
// accepting state, the successors of the states where counter 0 is 0 and
// the sum is odd: K^(N-1) of them when the counters wrap, one fewer when
// they saturate (nothing steps into the all-zero state).  N K^N + N
// K^(N-1) / 2 transitions when they wrap.
TEST(counter_products, response_sizes_follow_the_closed_formulas)
{
  struct
  {
    int n, k;
    bool wrap;
  } cases[] = {{2, 2, true}, {3, 4, true}, {4, 6, true},
               {2, 2, false}, {3, 4, false}, {4, 6, false}};
  for (auto c : cases)
    {
      SCOPED_TRACE(std::to_string(c.n) + " counters over " + std::to_string(c.k)
                   + (c.wrap ? " wrapping" : " saturating"));
      searched s = fast_search({c.n, c.k, c.wrap}, "response");
      EXPECT_FALSE(s.nonempty);
      EXPECT_EQ(s.states,
                power(c.k, c.n) + power(c.k, c.n - 1) - (c.wrap ? 0 : 1));
      if (c.wrap)
        {
          EXPECT_EQ(s.transitions,
                    c.n * power(c.k, c.n) + c.n * power(c.k, c.n - 1) / 2);
        }
    }
}

TEST(counter_products, answers_follow_the_design)
{
  struct
  {
    counter_params c;
    const char* property;
    bool nonempty;
  } cases[] = {
    {{3, 4, true}, "response_violated", true},
    {{3, 4, false}, "response_violated", true},
    {{3, 4, true}, "recurrence", false},
    // The saturated state's sum N(K-1) is odd, then even.
    {{3, 4, false}, "recurrence", true},
    {{2, 4, false}, "recurrence", false},
  };
  for (const auto& c : cases)
    {
      SCOPED_TRACE(std::string(c.property) + " on " + std::to_string(c.c.counters)
                   + " counters over " + std::to_string(c.c.values)
                   + (c.c.wrap ? " wrapping" : " saturating"));
      EXPECT_EQ(fast_search(c.c, c.property).nonempty, c.nonempty);
    }
}

TEST(counter_products, the_counters_reject_what_they_cannot_pack)
{
  EXPECT_THROW(counter_layout({3, 5, true}), std::invalid_argument);
  EXPECT_THROW(counter_layout({1, 4, true}), std::invalid_argument);
  EXPECT_THROW(counter_layout({17, 16, true}), std::invalid_argument);
  EXPECT_THROW(counter_product({3, 4, true}, "nothing"),
               std::invalid_argument);
}

// Spin, the never claim's consumer, stores exactly the product states the
// fast check enters and takes as many transitions (stored + matched - 1:
// pan counts reaching the initial state), or finds a cycle when it does.
TEST(counter_products, spin_searches_the_same_product)
{
  if (std::system("command -v spin > /dev/null 2>&1") != 0
      || std::system("command -v cc > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "spin or cc is not installed";
  struct
  {
    counter_params c;
    const char* property;
  } cases[] = {
    {{3, 4, true}, "response"},
    {{3, 4, false}, "response"},
    {{2, 6, false}, "recurrence"},
    {{3, 4, false}, "recurrence"},
  };
  for (const auto& c : cases)
    {
      SCOPED_TRACE(std::string(c.property) + " on " + std::to_string(c.c.counters)
                   + " counters over " + std::to_string(c.c.values)
                   + (c.c.wrap ? " wrapping" : " saturating"));
      searched fast = fast_search(c.c, c.property);
      test::scratch_directory dir;
      {
        std::ofstream out("model.pml");
        out << counter_promela(c.c)
            << counter_product(c.c, c.property).never_claim();
      }
      ASSERT_EQ(std::system("spin -a model.pml > spin.log 2>&1"), 0)
        << test::file_text("spin.log") << test::file_text("model.pml");
      ASSERT_EQ(std::system("cc -DNOREDUCE -w -o pan pan.c > cc.log 2>&1"), 0)
        << test::file_text("cc.log");
      std::system("./pan -a > pan.log 2>&1");
      std::string log = test::file_text("pan.log");
      bool cycle = log.find("acceptance cycle") != std::string::npos;
      ASSERT_TRUE(cycle || log.find("errors: 0") != std::string::npos) << log;
      EXPECT_EQ(cycle, fast.nonempty) << log;
      if (fast.nonempty)
        continue;
      std::int64_t stored = pan_figure(log, "states, stored");
      EXPECT_EQ(stored, fast.states) << log;
      EXPECT_EQ(stored + pan_figure(log, "states, matched") - 1,
                fast.transitions)
        << log;
    }
}
