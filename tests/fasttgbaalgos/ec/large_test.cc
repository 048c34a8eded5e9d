// A chain and a cycle of a million states through every check: the
// searches are iterative, so their depth is bounded by memory, not by the
// call stack (only the union-find's find_root recurses, and ranks bound
// its depth).

#include "fasttgbaalgos/ec/check_table.hh"
#include "fasttgbaalgos/ec/ingoing.hh"
#include "support/fast_automata.hh"

#include <gtest/gtest.h>

#include <string>

using namespace vesk;

namespace
{
  constexpr int million = 1000000;

  class large : public testing::TestWithParam<test::check_kind>
  {
  };

  std::string
  name_of(const testing::TestParamInfo<test::check_kind>& info)
  {
    return info.param.name;
  }
}

TEST_P(large, chain_and_cycle_of_a_million_states)
{
  const test::check_kind& k = GetParam();
  // Without marks every cycle is accepting.
  test::fast_tables t;
  for (bool cycle : {false, true})
    {
      test::chain_automaton a(t, million, cycle);
      {
        simple_instance_factory f(&a);
        // The default option: compressed stacks and a dead store.
        std::unique_ptr<ec> c = k.make(&f, "");
        bool answer = c->check();
        EXPECT_EQ(answer, k.decides && cycle) << k.name;
        if (k.scc_column >= 0)
          {
            EXPECT_EQ(test::column(k.statistics(*c), k.scc_column),
                      cycle ? "1" : std::to_string(million))
              << k.name;
          }
      }
      EXPECT_EQ(a.live(), 0) << k.name;
    }
}

INSTANTIATE_TEST_SUITE_P(every_check, large,
                         testing::ValuesIn(test::all_checks()), name_of);

TEST(large_ingoing, chain_of_a_million_states)
{
  test::fast_tables t;
  test::chain_automaton a(t, million, false);
  {
    simple_instance_factory f(&a);
    ingoing i(&f, "");
    EXPECT_FALSE(i.check());
    EXPECT_EQ(i.statistics_csv(), "999999/1000000 (999999)");
  }
  EXPECT_EQ(a.live(), 0);
}
