#include "fasttgbaalgos/ec/check_table.hh"
#include "support/death.hh"
#include "support/fast_automata.hh"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vesk;
using test::counting_automaton;
using test::fast_tables;
using test::run;

TEST(opt_checks, an_accepting_self_loop)
{
  fast_tables t(0, 2);
  counting_automaton a(t, 0, {{0, 0, {}, {0, 1}}});
  for (const char* option : {"-cs", "+cs"})
    {
      test::run_result te = run<opt_tarjan_ec>(a, option, false, 0);
      test::run_result de = run<opt_dijkstra_ec>(a, option, false, 0);
      EXPECT_TRUE(te.answer);
      EXPECT_TRUE(de.answer);
      EXPECT_EQ(test::column(te.line, 7), "1");
      EXPECT_EQ(test::column(de.line, 7), "1");
      for (const test::run_result& r :
           {run<opt_tarjan_scc>(a, option, false, 0),
            run<opt_dijkstra_scc>(a, option, false, 0)})
        {
          EXPECT_FALSE(r.answer);
          EXPECT_EQ(test::column(r.line, 6), "1");
          EXPECT_EQ(test::column(r.line, 10), "1");
        }
    }
  EXPECT_EQ(a.live(), 0);
}

TEST(opt_checks, dijkstra_stops_at_the_back_edge_tarjan_when_the_child_leaves)
{
  fast_tables t(0, 2);
  // s0 -A-> s1 -B-> s0, and s1 -> s2 explored after the back edge.
  counting_automaton a(t, 0, {{0, 1, {}, {0}}, {1, 0, {}, {1}}, {1, 2}});
  test::run_result de = run<opt_dijkstra_ec>(a, "", false, 0);
  test::run_result te = run<opt_tarjan_ec>(a, "", false, 0);
  EXPECT_TRUE(de.answer);
  EXPECT_TRUE(te.answer);
  EXPECT_EQ(test::column(de.line, 8), "2");
  EXPECT_EQ(test::column(te.line, 8), "3");

  counting_automaton only_b(t, 0, {{0, 1, {}, {1}}, {1, 0, {}, {1}}});
  for (const test::run_result& r : {run<opt_dijkstra_ec>(only_b, "", false, 0),
                                    run<opt_tarjan_ec>(only_b, "", false, 0)})
    {
      EXPECT_FALSE(r.answer);
      EXPECT_EQ(test::column(r.line, 6), "1");
      EXPECT_EQ(test::column(r.line, 10), "0");
    }
  EXPECT_EQ(a.live() + only_b.live(), 0);
}

TEST(opt_checks, compressed_stacks_count_runs_once)
{
  fast_tables t;
  counting_automaton chain(t, 0, {{0, 1}, {1, 2}});
  for (auto [option, expected] : {std::pair{"-cs", "3"}, std::pair{"+cs", "1"},
                                  std::pair{"", "1"}})
    {
      EXPECT_EQ(test::column(run<opt_tarjan_scc>(chain, option, false, 0).line,
                             1),
                expected);
      EXPECT_EQ(
        test::column(run<opt_dijkstra_scc>(chain, option, false, 0).line, 1),
        expected);
    }
}

TEST(opt_checks, swarming_asks_for_shuffled_successors_only)
{
  fast_tables t;
  std::vector<test::fast_edge> edges = {{0, 1}, {0, 2}, {1, 2}, {2, 0}};
  for (bool swarming : {false, true})
    {
      counting_automaton a(t, 0, edges);
      run<opt_tarjan_ec>(a, "", swarming, 3);
      run<opt_dijkstra_ec>(a, "", swarming, 3);
      run<opt_ndfs>(a, "", swarming, 3);
      // Three states expanded per check; the ndfs stops at the first
      // cycle, after expanding all three.
      EXPECT_EQ(a.shuffled_requests, swarming ? 9 : 0);
      EXPECT_EQ(a.successor_requests, swarming ? 0 : 9);
      EXPECT_EQ(a.live(), 0);
    }
}

TEST(opt_ndfs, refuses_two_marks)
{
  fast_tables t(0, 2);
  counting_automaton a(t, 0, {});
  simple_instance_factory f(&a);
  EXPECT_DEATH(opt_ndfs(&f, ""),
               test::failed_assertion_in("opt_ndfs.cc", "opt_ndfs::opt_ndfs"));
}

TEST(opt_ndfs, cycles_and_colours)
{
  fast_tables none;
  fast_tables one(0, 1);
  struct ndfs_case
  {
    const char* name;
    fast_tables* t;
    std::vector<test::fast_edge> edges;
    bool answer;
    int successor_requests;
  };
  const std::vector<ndfs_case> cases = {
    // Without marks every transition accepts.
    {"no mark", &none, {{0, 1}, {1, 0}}, true, 2},
    // A cyan destination closes the cycle without a nested search.
    {"self loop", &one, {{0, 0, {}, {0}}}, true, 1},
    // Every successor of 1 is red when it is left: it turns red without
    // a nested search although it was entered by an accepting transition.
    {"all red", &one, {{0, 1, {}, {0}}, {1, 2}}, false, 3},
    // 1 is left blue (its successor 3 is blue); the accepting 2 -> 1 then
    // starts a nested search from 1 (through 3) that finds no cyan state.
    {"blue target",
     &one,
     {{0, 1}, {1, 3}, {3, 3}, {0, 2}, {2, 1, {}, {0}}},
     false,
     6},
    // The same with 3 -> 0: the nested search from 1 reaches cyan 0.
    {"blue target on a cycle",
     &one,
     {{0, 1}, {1, 3}, {3, 0}, {0, 2}, {2, 1, {}, {0}}},
     true,
     6},
  };
  for (const ndfs_case& c : cases)
    {
      counting_automaton a(*c.t, 0, c.edges);
      test::run_result r = run<opt_ndfs>(a, "+cs", false, 0);
      EXPECT_EQ(r.answer, c.answer) << c.name;
      EXPECT_EQ(a.successor_requests, c.successor_requests) << c.name;
      EXPECT_EQ(a.live(), 0) << c.name;
    }
}

TEST(opt_ndfs, a_nested_search_leaves_its_start_red)
{
  fast_tables t(0, 1);
  counting_automaton a(t, 0,
                       {{0, 1}, {1, 3}, {3, 3}, {0, 2}, {2, 1, {}, {0}}});
  {
    simple_instance_factory f(&a);
    opt_ndfs c(&f, "", false, 0);
    EXPECT_FALSE(c.check());
    int count = 0;
    // 1 and 3 by the nested search, 2 left with its only successor red.
    for (int n : {1, 2, 3})
      {
        auto* s = new counting_automaton::numbered_state(n, &count);
        EXPECT_EQ(c.state_status(s), 1) << n;
        s->release_reference();
      }
    auto* s = new counting_automaton::numbered_state(0, &count);
    EXPECT_EQ(c.state_status(s), 0);
    s->release_reference();
    auto* never = new counting_automaton::numbered_state(9, &count);
    EXPECT_EQ(c.state_status(never), 2);
    never->release_reference();
    EXPECT_DEATH(c.state_status(nullptr),
                 test::failed_assertion("opt_ndfs.cc", "state"));
  }
  EXPECT_EQ(a.live(), 0);
}

TEST(opt_ndfs, statistics_of_a_path)
{
  fast_tables t(0, 1);
  counting_automaton a(t, 0, {{0, 1}, {1, 2}});
  EXPECT_EQ(run<opt_ndfs>(a, "-cs", false, 0).line, "3,0");
}
