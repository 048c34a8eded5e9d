// The parallel check: its policies, reports, statistics line, and the
// combinations it refuses.

#include "fasttgbaalgos/ec/concurec/dead_share.hh"
#include "fasttgbaalgos/ec/opt/opt_tarjan_scc.hh"
#include "parts.hh"
#include "run_check.hh"
#include "support/death.hh"
#include "support/fast_automata.hh"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace vesk;

namespace
{
  // The same statistics line that unionfind_destroy printed with its flag set. The check's output
  // ends with it.
  const char* const empty_summary = "probe:0  density:0.0% count:0        ";

  // Counts occurrences that may overlap: each search restarts one character past the last hit, so
  // "aa" occurs twice in "aaa".
  std::size_t
  count_of(const std::string& text, const std::string& what)
  {
    std::size_t n = 0;
    for (std::size_t i = text.find(what); i != std::string::npos;
         i = text.find(what, i + 1))
      ++n;
    return n;
  }
}

TEST(dead_share, one_tarjan_worker_reports_the_states_it_entered)
{
  test::fast_tables t(1, 2);
  // The 1-2 cycle carries only mark 0 and the self-loop on 3 only mark 1. No cycle sees both
  // marks, so the answer is false. All four states are reachable, hence insert = 4.
  std::vector<test::fast_edge> edges = {
    {0, 1}, {1, 2, {}, {0}}, {2, 1}, {2, 3}, {3, 3, {}, {1}}};
  auto a = test::make_explicit(t, 0, edges);
  simple_instance_factory f(a.get());
  // The sequential check settles the expected answer before the parallel run.
  EXPECT_FALSE(opt_tarjan_ec(&f).check());
  test::check_run r = test::run_check(&f, 1, FULL_TARJAN_EC);
  EXPECT_FALSE(r.answer);
  // Elapsed times appear as T in the captured text.
  std::string head = "Start threads ...\n\n[WF] num of threads = 1 insert = 4"
                     "  elapsed time = T\n\nTHREADS DUMP : \n      @thread : "
                     "0  csv : VERIFIED,T,tarjan_ec,";
  EXPECT_EQ(r.out.substr(0, head.size()), head) << r.out;
  // The worker's csv line ends with the fields 0 and 4, and the whole output ends with the empty
  // statistics line.
  std::string tail = ",0,4\n\n" + std::string(empty_summary);
  ASSERT_GE(r.out.size(), tail.size());
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << r.out;
  EXPECT_EQ(count_of(r.out, "@thread"), 1u);
  // The summary csv holds the policy name, the thread count and a final 0.
  EXPECT_EQ(r.csv, "FULL_TARJAN_EC,1,0");
}

TEST(dead_share, reachability_counts_the_reachable_states)
{
  test::fast_tables t(1, 1);
  std::mt19937 gen(3);
  // Thirty states with edge probability 0.1. The size of explore_graph's arcs map serves as the
  // count of reachable states.
  auto a = test::make_explicit(t, 0, test::random_edges(gen, 30, 1, 1, 0.1));
  int reachable = static_cast<int>(test::explore_graph(*a).arcs.size());
  simple_instance_factory f(a.get());
  for (int n : {1, 3, 8})
    {
      test::check_run r = test::run_check(&f, n, REACHABILITY_EC);
      EXPECT_FALSE(r.answer);
      // Reachability reports under [OS] rather than [WF], and dumps one line per thread.
      std::string os = "\n[OS] num of threads = " + std::to_string(n)
                       + " insert = " + std::to_string(reachable)
                       + "  elapsed time = T\n";
      // rfind at position 0 equals 0 only when the output starts with the given text.
      EXPECT_EQ(r.out.rfind("Start threads ...\n" + os, 0), 0u) << r.out;
      EXPECT_EQ(r.out.find("[WF]"), std::string::npos);
      EXPECT_EQ(count_of(r.out, "@thread"), static_cast<std::size_t>(n));
    }
}

TEST(dead_share, the_single_thread_decomposition_on_a_simple_factory)
{
  test::fast_tables t(0, 1);
  // The 0-1 cycle carries the only mark, so the answer is true.
  auto a = test::make_explicit(t, 0, {{0, 1}, {1, 0, {}, {0}}});
  simple_instance_factory f(a.get());
  struct row
  {
    thread_policy p;
    const char* tag;
    const char* report;
  };
  // With 5 threads on a simple factory, each decomposed policy dumps three workers. Threads 0 and
  // 1 report no_ec with all-zero counters, and thread 2 reports VIOLATED under the policy's tag.
  // Only uc13 and tuc13 print a [WF] line, and it has insert = 0.
  for (row r : {row{DECOMP_TACAS13_TARJAN, "tarjan", ""},
                row{DECOMP_TACAS13_DIJKSTRA, "dijkstra", ""},
                row{DECOMP_TACAS13_UC13, "uc13",
                    "\n[WF] num of threads = 5 insert = 0  elapsed time = T\n"},
                row{DECOMP_TACAS13_TUC13, "tuc13",
                    "\n[WF] num of threads = 5 insert = 0  elapsed time = T\n"}})
    {
      test::check_run c = test::run_check(&f, 5, r.p);
      EXPECT_TRUE(c.answer);
      std::string expected =
        std::string("Start threads ...\n") + r.report
        + "\nTHREADS DUMP : \n"
          "      @thread : 0  csv : VERIFIED,T,no_ec,0,0,0,0,0,0,0,0,0,0,0,0,0\n"
          "      @thread : 1  csv : VERIFIED,T,no_ec,0,0,0,0,0,0,0,0,0,0,0,0,0\n"
          "      @thread : 2  csv : VIOLATED,T,"
        + r.tag + ",";
      EXPECT_EQ(c.out.substr(0, expected.size()), expected) << c.out;
      EXPECT_EQ(count_of(c.out, "@thread"), 3u);
    }
}

// A simple instance's strong part is its whole automaton.
TEST(dead_share, the_nested_search_runs_on_a_simple_factory)
{
  test::fast_tables t(0, 1);
  auto a = test::make_explicit(t, 0, {{0, 1}, {1, 0, {}, {0}}});
  simple_instance_factory f(a.get());
  // With two threads requested, the nested search's violation is dumped under thread 2.
  test::check_run r = test::run_check(&f, 2, DECOMP_TACAS13_NDFS);
  EXPECT_TRUE(r.answer);
  EXPECT_NE(r.out.find("      @thread : 2  csv : VIOLATED,T,ndfs,"),
            std::string::npos)
    << r.out;
}

TEST(dead_share, the_decomposition_splits_the_threads_among_the_parts)
{
  test::fast_tables t(2, 1);
  std::mt19937 gen(9);
  test::decomposed_product d(t, gen, 10, 4, 1);
  testing::internal::CaptureStdout();
  {
    // Construction alone prints how the 4 threads are split: 2 strong, 1 weak, 1 terminal. The
    // block ends the object's life before stdout is read.
    dead_share c(d.factory.get(), 4, DECOMP_EC);
  }
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "Number of threads : 4, strong: 2, weak: 1, terminal: 1\n");
}

TEST(dead_share, the_sequenced_decomposition_runs_the_terminal_group_first)
{
  // The only accepting cycle is the terminal state's, which the strong
  // part does not see: the terminal group finds it, and the weak and
  // strong groups never start.
  test::fast_tables t(2, 1);
  auto system = test::make_explicit(t, 0, {{0, 1}, {1, 0}});
  // The property loops on 0, moves to 1 under proposition 0 true, and 1 has a marked self-loop.
  std::vector<test::fast_edge> prop = {{0, 0}, {0, 1, {{0, true}}},
                                       {1, 1, {}, {0}}};
  auto property = test::make_explicit(t, 0, prop);
  test::classify_sccs(*property, 2, prop, 1);
  fasttgba_product p(system.get(), property.get());
  test::strong_view strong(&p);
  // The first slot gets the whole product, the second the strong view, and the last two the full
  // product.
  test::parts_factory f(&p, &strong, &p, &p);
  test::check_run r = test::run_check(&f, 2, DECOMP_EC_SEQ);
  EXPECT_TRUE(r.answer);
  // Six dump lines show workers for all groups, even though only the terminal group ran.
  EXPECT_EQ(count_of(r.out, "@thread"), 6u);
  // Strong and weak workers that never ran: no state, no time.
  EXPECT_NE(r.out.find("      @thread : 0  csv : VERIFIED,T,dijkstra_ec,0,"),
            std::string::npos)
    << r.out;
  EXPECT_NE(r.out.find("      @thread : 2  csv : VERIFIED,T,weak_dfs,0\n"),
            std::string::npos)
    << r.out;
}

namespace
{
  // A two-state system times a property whose only accepting cycle lies
  // in one part; the whole automaton the factory offers is the strong
  // view, which holds no accepting cycle.
  struct one_part_cycle
  {
    // The product points into system and property, and the view and factory point into the
    // product. Declaration order makes destruction run from factory back to system.
    std::unique_ptr<fasttgbaexplicit> system;
    std::unique_ptr<fasttgbaexplicit> property;
    std::unique_ptr<fasttgba_product> product;
    std::unique_ptr<test::strong_view> strong;
    std::unique_ptr<test::parts_factory> factory;

    one_part_cycle(test::fast_tables& t, std::vector<test::fast_edge> prop,
                   int property_states)
    {
      system = test::make_explicit(t, 0, {{0, 1}, {1, 0}});
      property = test::make_explicit(t, 0, prop);
      // property_states must match the states prop uses: 3 for the weak case, 2 for the terminal
      // one.
      test::classify_sccs(*property, property_states, prop, 1);
      product = std::make_unique<fasttgba_product>(system.get(),
                                                   property.get());
      strong = std::make_unique<test::strong_view>(product.get());
      factory = std::make_unique<test::parts_factory>(
        strong.get(), strong.get(), product.get(), product.get());
    }
  };
}

TEST(dead_share, a_part_left_without_thread_is_still_checked)
{
  test::fast_tables t(1, 1);
  // States 1 and 2 form a weak accepting component.
  one_part_cycle weak(t, {{0, 0}, {0, 1, {{0, true}}}, {1, 2, {}, {0}},
                          {2, 1, {}, {0}}},
                      3);
  // State 1 is terminal.
  one_part_cycle terminal(t, {{0, 0}, {0, 1, {{0, true}}}, {1, 1, {}, {0}}},
                          2);
  // This confirms the premise: the strong view alone has no accepting cycle, so a true answer must
  // come from checking another part.
  ASSERT_FALSE(test::brute_force(*weak.strong).nonempty);
  ASSERT_FALSE(test::brute_force(*terminal.strong).nonempty);
  for (thread_policy p :
       {DECOMP_EC, DECOMP_EC_SEQ, DECOMP_TACAS13_TARJAN,
        DECOMP_TACAS13_DIJKSTRA, DECOMP_TACAS13_NDFS, DECOMP_TACAS13_UC13,
        DECOMP_TACAS13_TUC13, ASYNC_DECOMP_EC_W1, ASYNC_DECOMP_EC_W2,
        ASYNC_DECOMP_EC_W3, ASYNC_DECOMP_EC_SEQ_W1, ASYNC_DECOMP_EC_SEQ_W2,
        ASYNC_DECOMP_EC_SEQ_W3})
    for (int n : {1, 2, 3})
      {
        // Skips thread counts that the policy cannot run with three parts.
        if (!test::runnable(p, n, 3))
          continue;
        for (one_part_cycle* c : {&weak, &terminal})
          EXPECT_TRUE(test::run_check(c->factory.get(), n, p).answer)
            << "policy " << p << " threads " << n
            << (c == &weak ? " weak" : " terminal");
      }
}

// The checks of the parts left without a thread run after the workers and
// print nothing: the reports and the dump are those of the workers alone.
TEST(dead_share, the_checks_of_unmanned_parts_add_no_line)
{
  test::fast_tables t(1, 1);
  one_part_cycle weak(t, {{0, 0}, {0, 1, {{0, true}}}, {1, 2, {}, {0}},
                          {2, 1, {}, {0}}},
                      3);
  // Both threads go to strong, leaving weak and terminal without a thread. Their checks add no
  // [OS] or [SHT] line and only two dump lines.
  test::check_run r = test::run_check(weak.factory.get(), 2, DECOMP_EC);
  EXPECT_TRUE(r.answer);
  EXPECT_EQ(r.out.rfind("Number of threads : 2, strong: 2, weak: 0, terminal: 0\n"
                        "Start threads ...\n\n[WF] num of threads = 2 insert = ",
                        0),
            0u)
    << r.out;
  EXPECT_EQ(count_of(r.out, "@thread"), 2u);
  EXPECT_EQ(r.out.find("[OS]"), std::string::npos);
  EXPECT_EQ(r.out.find("[SHT]"), std::string::npos);
}

namespace
{
  // An asynchronous policy and the largest thread count it refuses.
  struct refusal
  {
    thread_policy p;
    // Construction with this many threads must exit; one more thread must succeed.
    int refused;
  };

  class asynchronous_policies : public ::testing::TestWithParam<refusal>
  {
  };
}

TEST_P(asynchronous_policies, need_a_producer)
{
  test::fast_tables t(0, 2);
  // Both marks sit on the self-loop of 0, so the answer is true.
  auto a = test::make_explicit(t, 0, {{0, 1}, {1, 0}, {0, 0, {}, {0, 1}}});
  simple_instance_factory f(a.get());
  refusal r = GetParam();
  // At the refused count, construction exits with code 1 and exactly this message. One more thread
  // is accepted and finds the cycle.
  EXPECT_EXIT(dead_share(&f, r.refused, r.p), testing::ExitedWithCode(1),
              "^Not enough threads for the strong part : Abort\n$");
  EXPECT_TRUE(test::run_check(&f, r.refused + 1, r.p).answer);
}

// For W2, W3 and W4, n threads are refused and n + 1 accepted; the plain and W1 forms refuse a
// single thread.
INSTANTIATE_TEST_SUITE_P(
  dead_share, asynchronous_policies,
  ::testing::Values(refusal{ASYNC_DIJKSTRA, 1}, refusal{W2_ASYNC_DIJKSTRA, 2},
                    refusal{W3_ASYNC_DIJKSTRA, 3},
                    refusal{W4_ASYNC_DIJKSTRA, 4},
                    refusal{ASYNC_DECOMP_EC_W1, 1},
                    refusal{ASYNC_DECOMP_EC_W2, 2},
                    refusal{ASYNC_DECOMP_EC_W3, 3},
                    refusal{ASYNC_DECOMP_EC_SEQ_W1, 1},
                    refusal{ASYNC_DECOMP_EC_SEQ_W2, 2},
                    refusal{ASYNC_DECOMP_EC_SEQ_W3, 3}));

TEST(dead_share, a_negative_thread_count_is_refused)
{
  test::fast_tables t(0, 1);
  auto a = test::make_explicit(t, 0, {{0, 0}});
  simple_instance_factory f(a.get());
  // A negative count takes the same exit as too few threads, while zero hits the assertion checked
  // in the death test.
  EXPECT_EXIT(dead_share(&f, -2, FULL_TARJAN), testing::ExitedWithCode(1),
              "^Not enough threads for the strong part : Abort\n$");
}

TEST(dead_share, a_producer_alone_finds_a_fully_marked_self_loop)
{
  test::fast_tables t(0, 2);
  auto a = test::make_explicit(t, 0, {{0, 0, {}, {0, 1}}, {0, 1}, {1, 0}});
  simple_instance_factory f(a.get());
  test::check_run r = test::run_check(&f, 2, ASYNC_DIJKSTRA);
  EXPECT_TRUE(r.answer);
  // Thread 0, the producer, finds the cycle alone. Thread 1, the consumer, reports VERIFIED with a
  // count of 0.
  EXPECT_NE(r.out.find("      @thread : 0  csv : VIOLATED,T,dijkstra_async,"),
            std::string::npos)
    << r.out;
  EXPECT_NE(r.out.find("      @thread : 1  csv : VERIFIED,T,0,consumer,0\n"),
            std::string::npos)
    << r.out;
}

TEST(dead_share, the_statistics_line_before_and_after_the_dump)
{
  test::fast_tables t(0, 1);
  auto a = test::make_explicit(t, 0, {{0, 1}, {1, 1}});
  simple_instance_factory f(a.get());
  // FULL_TARJAN's csv is fully fixed. For W2_ASYNC_DIJKSTRA only the policy and thread-count
  // prefix is checked.
  EXPECT_EQ(test::run_check(&f, 4, FULL_TARJAN, false).csv, "FULL_TARJAN,4,0");
  std::string csv = test::run_check(&f, 3, W2_ASYNC_DIJKSTRA).csv;
  EXPECT_EQ(csv.rfind("W2_ASYNC_DIJKSTRA,3,", 0), 0u) << csv;
}

// One strongly connected component far larger than what a swarming
// worker may retrace before it withdraws: whichever workers withdraw,
// every policy with SCC workers or asynchronous producers answers as the
// component says.
TEST(dead_share, workers_withdrawn_from_a_large_component_change_no_answer)
{
  test::fast_tables t(0, 1);
  const int n = 20000;
  for (bool accepting : {false, true})
    {
      std::vector<test::fast_edge> edges;
      for (int i = 0; i < n; ++i)
        {
          // The ring edge i to i + 1 alone makes all 20000 states one component. The 7i + 3 edges
          // add chords across it.
          edges.push_back({i, (i + 1) % n});
          edges.push_back({i, (7 * i + 3) % n});
        }
      // Deep in the component, far from the initial state.
      if (accepting)
        edges.push_back({n / 2, n / 2 + 1, {}, {0}});
      auto a = test::make_explicit(t, 0, edges);
      simple_instance_factory f(a.get());
      for (thread_policy p :
           {FULL_TARJAN_EC, FULL_DIJKSTRA_EC, MIXED_EC, DECOMP_EC,
            DECOMP_EC_SEQ, FINE_GRAIN_DIJKSTRA, ASYNC_DIJKSTRA,
            W2_ASYNC_DIJKSTRA, ASYNC_DECOMP_EC_W1, ASYNC_DECOMP_EC_SEQ_W1})
        EXPECT_EQ(test::run_check(&f, 4, p, false).answer, accepting)
          << "policy " << p << (accepting ? ", accepting" : "");
    }
}

TEST(dead_share_death, construction_preconditions)
{
  test::fast_tables t(0, 1);
  auto a = test::make_explicit(t, 0, {{0, 0}});
  simple_instance_factory f(a.get());
  // A null factory and a zero thread count fail the same assertion. An out-of-range policy value
  // fails an assertion inside build_workers.
  EXPECT_DEATH(dead_share(nullptr, 2, FULL_TARJAN),
               test::failed_assertion("dead_share.cc", "i && thread_number"));
  EXPECT_DEATH(dead_share(&f, 0, FULL_TARJAN),
               test::failed_assertion("dead_share.cc", "i && thread_number"));
  EXPECT_DEATH(dead_share(&f, 2, static_cast<thread_policy>(25)),
               test::failed_assertion_in("dead_share.cc",
                                         "dead_share::build_workers"));
}
