// The workers of the parallel check, one at a time or a few in threads of
// the test's own: their answers, flags and statistics lines.

#include "fasttgbaalgos/ec/concur/openset.hh"
#include "fasttgbaalgos/ec/concur/queue.hh"
#include "fasttgbaalgos/ec/concur/sharedhashtable.hh"
#include "fasttgbaalgos/ec/concur/uf.hh"
#include "fasttgbaalgos/ec/concurec/concur_opt_dijkstra_scc.hh"
#include "fasttgbaalgos/ec/concurec/concur_opt_tarjan_scc.hh"
#include "fasttgbaalgos/ec/concurec/dead_share.hh"
#include "fasttgbaalgos/ec/concurec/fake_ec.hh"
#include "fasttgbaalgos/ec/concurec/reachability_ec.hh"
#include "fasttgbaalgos/ec/concurec/single_opt_ec.hh"
#include "fasttgbaalgos/ec/concurec/weak_ec.hh"
#include "fasttgbaalgos/ec/concurec/withdrawal.hh"
#include "fasttgbaalgos/ec/opt/opt_dijkstra_scc.hh"
#include "fasttgbaalgos/ec/opt/opt_tarjan_scc.hh"
#include "parts.hh"
#include "support/fast_automata.hh"
#include "worker_support.hh"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace vesk;

namespace
{
  using test::fields;
  using test::flags;
  using test::quietly;

  // The concurrent SCC worker of each kind, alone.
  template <typename Worker>
  std::unique_ptr<concur_ec_stat>
  alone(instance_automaton_factory* f, uf* u, flags& fl)
  {
    // Thread id 0 and false as the last argument: the worker is alone and, as in the merge test's
    // run_both, runs without swarming, so it follows the successor order of the list.
    return std::make_unique<Worker>(f, u, 0, &fl.stop, &fl.stop_strong,
                                    false);
  }

  // A self-loop on the initial state carrying both marks.
  std::unique_ptr<fasttgbaexplicit>
  accepting_loop(test::fast_tables& t)
  {
    // States 0 and 1 form one component whose 0-1 cycle carries no mark. The self-loop on 0
    // carries both marks, so with two marks the component is accepting. A decomposing worker that
    // closes it enters both states.
    return test::make_explicit(t, 0, {{0, 1}, {1, 0}, {0, 0, {}, {0, 1}}});
  }
}

// Alone and without swarming, a concurrent SCC worker searches as the
// sequential check does.
TEST(concur_scc_workers, alone_they_answer_as_the_sequential_checks)
{
  test::fast_tables t(2, 2);
  // A fixed seed makes the 60 random automata the same on every run, so a failing round can be
  // found again by its number.
  std::mt19937 gen(11);
  for (int round = 0; round < 60; ++round)
    {
      // Sizes run from 3 to 14 states as the round goes from 0 to 11 and then repeat.
      auto a = test::make_explicit(
        t, 0, test::random_edges(gen, 3 + round % 12, 2, 2, 0.2));
      simple_instance_factory f(a.get());
      opt_tarjan_ec tarjan(&f);
      opt_dijkstra_ec dijkstra(&f);
      // The sequential Tarjan check gives the expected answer, and the sequential Dijkstra check
      // must agree before either worker is compared with them.
      bool expected = tarjan.check();
      ASSERT_EQ(dijkstra.check(), expected);
      // The sequential lines have no tag column, so column i of these lines matches column i + 1
      // of a worker's line.
      std::vector<std::string> tl = fields(tarjan.statistics_csv());
      std::vector<std::string> dl = fields(dijkstra.statistics_csv());
      // Each worker's summary and the union-find's summary go to standard output, so they are kept
      // out of the test log unless a check fails.
      quietly([&] {
        for (int kind = 0; kind < 2; ++kind)
          {
            // A new union-find for each kind, so the second worker finds no state that the first
            // one entered or killed.
            uf_lock_free u(1);
            flags fl;
            auto w = kind ? alone<concur_opt_dijkstra_ec>(&f, &u, fl)
                          : alone<concur_opt_tarjan_ec>(&f, &u, fl);
            EXPECT_EQ(w->check(), expected);
            EXPECT_EQ(w->has_counterexample(), expected);
            // The stop flag is raised exactly when a counterexample is found. The strong flag ends
            // at 1 in both cases, because a worker that searches to the end raises it too.
            EXPECT_EQ(fl.stop.load(), expected);
            EXPECT_EQ(fl.stop_strong.load(), 1);
            std::vector<std::string> wl = fields(w->statistics_csv());
            const std::vector<std::string>& base = kind ? dl : tl;
            // The tag and then twelve columns.
            ASSERT_EQ(wl.size(), 13u);
            EXPECT_EQ(wl[0], kind ? "dijkstra_ec" : "tarjan_ec");
            // Transitions and states entered.
            EXPECT_EQ(wl[8], base[7]);
            EXPECT_EQ(wl[9], base[8]);
            EXPECT_EQ(std::to_string(w->inserted_states()), base[8]);
            // The last column is 0 here because unwind_dead_states was not called; see the
            // unwinding test.
            EXPECT_EQ(wl[12], "0");
          }
      });
    }
}

// The _scc workers only decompose: they close components and return false even on an accepting
// loop, and they leave the stop flag alone.
TEST(concur_scc_workers, the_decomposing_workers_never_report_a_cycle)
{
  test::fast_tables t(0, 2);
  auto a = accepting_loop(t);
  simple_instance_factory f(a.get());
  quietly([&] {
    for (int kind = 0; kind < 2; ++kind)
      {
        uf_lock_free u(1);
        flags fl;
        auto w = kind ? alone<concur_opt_dijkstra_scc>(&f, &u, fl)
                      : alone<concur_opt_tarjan_scc>(&f, &u, fl);
        EXPECT_FALSE(w->check());
        EXPECT_EQ(fl.stop.load(), 0);
        EXPECT_EQ(w->inserted_states(), 2);
        std::string line = w->statistics_csv();
        // One column fewer than the _ec workers. The line starts with the bare algorithm name.
        EXPECT_EQ(fields(line).size(), 12u) << line;
        // rfind(prefix, 0) == 0 is a starts-with test.
        EXPECT_EQ(line.rfind(kind ? "dijkstra," : "tarjan,", 0), 0u);
        // The component is dead for every worker.
        const fasttgba_state* init = a->initial_state();
        EXPECT_TRUE(u.is_dead(init));
        // initial_state hands out a reference that the caller releases.
        init->release_reference();
      }
  });
}

TEST(concur_scc_workers, a_fully_marked_loop_stops_the_other_workers)
{
  test::fast_tables t(0, 2);
  auto a = accepting_loop(t);
  simple_instance_factory f(a.get());
  // Twenty rounds give the four threads different interleavings. Only one worker has to report the
  // cycle, since the others may see the stop flag first.
  for (int round = 0; round < 20; ++round)
    quietly([&] {
      uf_lock_free u(4);
      flags fl;
      std::vector<std::unique_ptr<concur_ec_stat>> ws;
      // Dijkstra and Tarjan workers alternate. Every worker but thread 0 swarms, so they explore
      // the same automaton in different orders.
      for (int k = 0; k < 4; ++k)
        if (k % 2)
          ws.push_back(std::make_unique<concur_opt_tarjan_ec>(
            &f, &u, k, &fl.stop, &fl.stop_strong, k != 0));
        else
          ws.push_back(std::make_unique<concur_opt_dijkstra_ec>(
            &f, &u, k, &fl.stop, &fl.stop_strong, k != 0));
      std::vector<std::thread> threads;
      for (auto& w : ws)
        threads.emplace_back([&w] { w->check(); });
      for (std::thread& th : threads)
        th.join();
      bool any = false;
      for (auto& w : ws)
        any = any || w->has_counterexample();
      EXPECT_TRUE(any);
      EXPECT_EQ(fl.stop.load(), 1);
    });
}

TEST(concur_scc_workers, a_raised_strong_flag_stops_them_after_the_initial_state)
{
  test::fast_tables t(0, 2);
  auto a = accepting_loop(t);
  simple_instance_factory f(a.get());
  quietly([&] {
    for (int kind = 0; kind < 2; ++kind)
      {
        uf_lock_free u(1);
        flags fl;
        // Raised before check, the strong flag lets the worker enter only the initial state and no
        // transition.
        fl.stop_strong.store(1);
        auto w = kind ? alone<concur_opt_dijkstra_ec>(&f, &u, fl)
                      : alone<concur_opt_tarjan_ec>(&f, &u, fl);
        EXPECT_FALSE(w->check());
        EXPECT_EQ(w->inserted_states(), 1);
        std::vector<std::string> l = fields(w->statistics_csv());
        ASSERT_EQ(l.size(), 13u);
        // One state entered, no transition.
        EXPECT_EQ(l[8], "0");
        EXPECT_EQ(l[9], "1");
      }
  });
}

TEST(concur_scc_workers, unwinding_is_counted_in_the_line)
{
  test::fast_tables t(0, 1);
  // A chain with no cycle: every state closes alone, so there are dead states to unwind.
  auto a = test::make_explicit(t, 0, {{0, 1}, {1, 2}});
  simple_instance_factory f(a.get());
  quietly([&] {
    uf_lock_free u(1);
    flags fl;
    concur_opt_dijkstra_ec w(&f, &u, 0, &fl.stop, &fl.stop_strong, false);
    EXPECT_FALSE(w.check());
    w.unwind_dead_states();
    std::string line = w.statistics_csv();
    // The final column counts the unwinding. It is 1 after unwind_dead_states and 0 for the Tarjan
    // worker, which is never unwound.
    EXPECT_EQ(line.substr(line.size() - 2), ",1") << line;
    concur_opt_tarjan_ec v(&f, &u, 0, &fl.stop, &fl.stop_strong, false);
    EXPECT_FALSE(v.check());
    line = v.statistics_csv();
    EXPECT_EQ(line.substr(line.size() - 2), ",0") << line;
  });
}

namespace
{
  // Every state of a, put into the union-find by thread 0 as if another
  // worker had entered them all and was still searching.
  void
  entered_elsewhere(const fasttgba& a, uf& u)
  {
    // Depth-first walk with an explicit stack. make_set returns true only for a state new to the
    // union-find, so each state's successors are pushed once. Every popped state, new or not,
    // gives back the reference it came with.
    std::vector<const fasttgba_state*> todo = {a.initial_state()};
    while (!todo.empty())
      {
        const fasttgba_state* s = todo.back();
        todo.pop_back();
        if (u.make_set(s, 0))
          {
            std::unique_ptr<fasttgba_succ_iterator> it(a.successors(s));
            for (it->to_first(); !it->done(); it->to_next())
              todo.push_back(it->destination());
          }
        s->release_reference();
      }
  }

  // A ring of 40 states whose one accepting transition closes it.
  auto
  closed_ring(test::fast_tables& t)
  {
    // Forty states in a ring; only the 39 to 0 transition carries mark 0. With one mark the whole
    // ring is an accepting cycle.
    std::vector<test::fast_edge> ring;
    for (int i = 0; i < 40; ++i)
      ring.push_back({i, (i + 1) % 40, {}, i == 39 ? std::vector<int>{0}
                                                   : std::vector<int>{}});
    return test::make_explicit(t, 0, ring);
  }

  // Worker 1, allowed to withdraw after 8 retraced states, run to its end,
  // and worker 0, not run yet.
  template <typename Worker>
  std::pair<std::unique_ptr<concur_ec_stat>, std::unique_ptr<concur_ec_stat>>
  behind_and_decider(instance_automaton_factory* f, uf* u, flags& fl)
  {
    // Thread 1 swarms and may withdraw after 8 retraced states. Since entered_elsewhere has
    // already put every state into the union-find, it only retraces and must withdraw.
    auto w = std::make_unique<Worker>(f, u, 1, &fl.stop, &fl.stop_strong,
                                      true);
    w->allow_withdrawal(8);
    EXPECT_FALSE(w->check());
    EXPECT_TRUE(w->withdrawn());
    // The decider is built but not run, so the caller can check the flags the withdrawn worker
    // left before any decision.
    return {std::move(w), std::make_unique<Worker>(f, u, 0, &fl.stop,
                                                   &fl.stop_strong, false)};
  }
}

// A worker that only walks behind another leaves without a word, and the
// worker that may not withdraw still decides.
// The rule alone: states entered first and retraced, how many are still
// open (-1: not told), and whether the worker leaves.
TEST(withdrawal_rule, leaves_on_a_quarter_retraced_or_sooner_when_nothing_closed)
{
  struct row
  {
    std::int64_t limit, first, retraced, open;
    bool leaves;
  };
  // The rows read together: with limit 16, 40 first and 16 retraced leaves because 16 > 40/4 = 10,
  // while 64 first and 16 retraced stays at exactly 64/4. With every state open, 60 first and 4
  // retraced leaves because 4 > 60/16, but 3 retraced stays below 16/4.
  const row rows[] = {
    {16, 0, 15, -1, false},  // below the limit
    {16, 40, 16, -1, true},  // more than a quarter retraced
    {16, 64, 16, -1, false}, // exactly a quarter
    {16, 60, 4, 64, true},   // every state open: a sixteenth is enough
    {16, 60, 4, -1, false},  // the same, open states not told
    {16, 60, 4, 50, false},  // a fifth of the states closed
    {16, 60, 3, 63, false},  // below a quarter of the limit
    {16, 64, 4, 68, false},  // exactly a sixteenth
    {0, 0, 100, 100, false}, // never allowed
  };
  for (const row& r : rows)
    {
      withdrawal_rule w;
      w.allow(r.limit);
      for (std::int64_t i = 0; i < r.first; ++i)
        w.entered(true);
      for (std::int64_t i = 0; i < r.retraced; ++i)
        w.entered(false);
      std::string where = std::to_string(r.first) + "/"
                          + std::to_string(r.retraced) + "/"
                          + std::to_string(r.open);
      // The open count is passed only here. The later call without it must give the same answer
      // after one more first entry.
      EXPECT_EQ(w.withdraws(r.open), r.leaves) << where;
      // Leaving is for good.
      w.entered(true);
      EXPECT_EQ(w.withdraws(), r.leaves) << where;
      EXPECT_EQ(w.withdrawn(), r.leaves) << where;
    }
}

TEST(concur_scc_workers, a_worker_behind_the_others_withdraws_without_deciding)
{
  test::fast_tables t(0, 1);
  auto a = closed_ring(t);
  simple_instance_factory f(a.get());
  quietly([&] {
    for (int kind = 0; kind < 2; ++kind)
      {
        uf_lock_free u(2);
        entered_elsewhere(*a, u);
        flags fl;
        auto [behind, decider] =
          kind ? behind_and_decider<concur_opt_dijkstra_ec>(&f, &u, fl)
               : behind_and_decider<concur_opt_tarjan_ec>(&f, &u, fl);
        EXPECT_FALSE(behind->has_counterexample());
        // The behind worker put no state first into the union-find, since all 40 were there
        // already.
        EXPECT_EQ(behind->inserted_states(), 0);
        // It stopped nobody.
        EXPECT_EQ(fl.stop.load(), 0);
        EXPECT_EQ(fl.stop_strong.load(), 0);
        std::vector<std::string> l = fields(behind->statistics_csv());
        ASSERT_EQ(l.size(), 13u);
        // Every state it entered stayed open, all of them entered by the
        // other worker before: it left after its second.
        EXPECT_EQ(l[9], "2");
        // The ring's states are only open in the union-find, not dead, so the decider searches
        // them and finds the accepting ring. It raises both flags.
        EXPECT_TRUE(decider->check());
        EXPECT_EQ(fl.stop.load(), 1);
        EXPECT_EQ(fl.stop_strong.load(), 1);
      }
  });
}

TEST(single_opt_workers, tags_eleven_columns_and_the_stop_flag)
{
  test::fast_tables t(0, 1);
  // Two states in a cycle marked on its way back: accepting with one mark, so every single worker
  // should answer true.
  auto a = test::make_explicit(t, 0, {{0, 1}, {1, 0, {}, {0}}});
  test::parts_factory f(a.get(), a.get(), nullptr, nullptr);
  struct kind
  {
    std::function<concur_ec_stat*(shared_flag*)> make;
    std::string tag;
    std::size_t columns;
  };
  // Each worker runs as thread 2 with only the stop flag. The ndfs line has two columns where the
  // others have eleven.
  std::vector<kind> kinds = {
    {[&](shared_flag* s) { return new single_opt_tarjan_ec(&f, 2, s); },
     "tarjan", 11},
    {[&](shared_flag* s) { return new single_opt_dijkstra_ec(&f, 2, s); },
     "dijkstra", 11},
    {[&](shared_flag* s) { return new single_opt_ndfs_ec(&f, 2, s); }, "ndfs",
     2},
    {[&](shared_flag* s) { return new single_opt_uc13_ec(&f, 2, s); }, "uc13",
     11},
    {[&](shared_flag* s) { return new single_opt_tuc13_ec(&f, 2, s); },
     "tuc13", 11},
  };
  for (const kind& k : kinds)
    {
      shared_flag stop{0};
      std::unique_ptr<concur_ec_stat> w(k.make(&stop));
      EXPECT_TRUE(w->check()) << k.tag;
      EXPECT_EQ(stop.load(), 1) << k.tag;
      std::vector<std::string> l = fields(w->statistics_csv());
      EXPECT_EQ(l[0], k.tag);
      EXPECT_EQ(l.size(), k.columns + 1) << k.tag;
      EXPECT_GE(w->elapsed_ms(), 0);
      // Stopped before it starts: only the initial state.
      std::unique_ptr<concur_ec_stat> v(k.make(&stop));
      EXPECT_FALSE(v->check()) << k.tag;
      EXPECT_EQ(v->inserted_states(), 1) << k.tag;
    }
}

// A chain of three states, the last with a self-loop, without any
// accepting component.
TEST(part_workers, lines_of_the_single_thread_workers)
{
  test::fast_tables t(0, 1);
  auto a = test::make_explicit(t, 0, {{0, 1}, {1, 2}, {2, 2}});
  test::parts_factory f(a.get(), a.get(), a.get(), a.get());
  shared_flag stop{0};
  reachability_ec r(&f, 0, &stop);
  EXPECT_FALSE(r.check());
  // No accepting component here, so neither single-thread worker finds a cycle or raises the
  // shared stop flag.
  EXPECT_EQ(r.statistics_csv(), "reachability,3,0,3,3,0,0,0,@3,3,3,0");
  EXPECT_EQ(r.inserted_states(), 3);
  weak_ec w(&f, 1, &stop);
  EXPECT_FALSE(w.check());
  EXPECT_EQ(w.statistics_csv(), "weak_dfs,3,0,3,3,1,0,0,3,3,3,0");
  EXPECT_EQ(stop.load(), 0);
  // A placeholder worker that answers false and reports zeros in every column.
  fake_ec fake(1);
  EXPECT_FALSE(fake.check());
  EXPECT_FALSE(fake.has_counterexample());
  EXPECT_EQ(fake.elapsed_ms(), 0);
  EXPECT_EQ(fake.inserted_states(), 0);
  EXPECT_EQ(fake.statistics_csv(), "no_ec,0,0,0,0,0,0,0,0,0,0,0,0");
}

TEST(part_workers, an_accepting_terminal_initial_state)
{
  test::fast_tables t(1, 1);
  auto system = test::make_explicit(t, 0, {{0, 0}});
  std::vector<test::fast_edge> prop = {{0, 0, {}, {0}}};
  auto property = test::make_explicit(t, 0, prop);
  // One state with a true, fully marked self-loop and no other edge: classify_sccs makes it
  // terminal, so the product's initial state is already accepting.
  test::classify_sccs(*property, 1, prop, 1);
  fasttgba_product p(system.get(), property.get());
  test::parts_factory f(&p, &p, &p, &p);
  shared_flag stop{0};
  {
    reachability_ec r(&f, 0, &stop);
    EXPECT_TRUE(r.check());
    // Finding the terminal state raises the shared stop flag.
    EXPECT_EQ(stop.load(), 1);
    EXPECT_EQ(r.statistics_csv(), "reachability,1,0,1,0,0,0,0,@0,1,1,0");
  }
  // The concurrent worker tests the initial state too.
  quietly([&] {
    openset os(1);
    shared_flag s{0}, st{0}, idle{0};
    concur_reachability_ec c(&f, &os, 0, 1, &s, &st, &idle);
    EXPECT_TRUE(c.check());
  });
}

TEST(part_workers, alone_the_concurrent_workers_visit_every_state)
{
  test::fast_tables t(1, 1);
  std::mt19937 gen(5);
  for (int round = 0; round < 30; ++round)
    {
      auto a = test::make_explicit(
        t, 0, test::random_edges(gen, 2 + round % 15, 1, 1, 0.25));
      test::explored_graph g = test::explore_graph(*a);
      // explore_graph gives one list of arcs per reachable state, so the count of lists is the
      // number of reachable states.
      int reachable = static_cast<int>(g.arcs.size());
      int transitions = 0;
      for (const auto& arcs : g.arcs)
        transitions += static_cast<int>(arcs.size());
      test::parts_factory f(a.get(), a.get(), a.get(), a.get());
      quietly([&] {
        openset os(1);
        shared_flag stop{0}, stop_terminal{0}, idle{0};
        concur_reachability_ec r(&f, &os, 0, 1, &stop, &stop_terminal, &idle);
        EXPECT_FALSE(r.check());
        EXPECT_EQ(stop_terminal.load(), 1);
        EXPECT_EQ(r.inserted_states(), reachable);
        EXPECT_EQ(r.statistics_csv(),
                  "reachability," + std::to_string(transitions - reachable + 1));
        sharedhashtable sht(1);
        shared_flag stop_weak{0};
        // The weak worker's states go through the shared hash table, so its insert count must
        // equal the reachable states too.
        concur_weak_ec w(&f, &sht, 0, &stop, &stop_weak);
        EXPECT_FALSE(w.check());
        EXPECT_EQ(w.inserted_states(), reachable);
        EXPECT_EQ(sht.inserted(), reachable);
        EXPECT_EQ(w.statistics_csv(), "weak_dfs");
        weak_ec single(&f, 1, &stop);
        EXPECT_FALSE(single.check());
        std::vector<std::string> l = fields(single.statistics_csv());
        // In the single weak worker's line, columns 4 and 9 both hold the number of reachable
        // states.
        EXPECT_EQ(l[4], l[9]);
        EXPECT_EQ(l[4], std::to_string(reachable));
      });
    }
}

TEST(async_workers, a_producer_and_a_consumer_without_accepting_cycle)
{
  test::fast_tables t(0, 2);
  // Two cycles, each with one mark only, and a path between them.
  auto a = test::make_explicit(
    t, 0, {{0, 1, {}, {0}}, {1, 0}, {1, 2}, {2, 3, {}, {1}}, {3, 2}});
  simple_instance_factory f(a.get());
  quietly([&] {
    uf_lock_free u(2);
    queue q(1);
    flags fl;
    dijkstra_async producer(&f, &u, &q, 0, &fl.stop, &fl.stop_strong, false);
    async_worker consumer(&f, &u, &q, 1, &fl.stop, &fl.stop_strong);
    std::thread pt([&] { producer.check(); });
    std::thread ct([&] { consumer.check(); });
    pt.join();
    ct.join();
    EXPECT_FALSE(producer.has_counterexample());
    EXPECT_FALSE(consumer.has_counterexample());
    EXPECT_EQ(fl.stop_strong.load(), 1);
    std::vector<std::string> l = fields(consumer.statistics_csv());
    // The consumer's line has two fields, with its tag second.
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[1], "consumer");
    EXPECT_EQ(fields(producer.statistics_csv())[0], "dijkstra_async");
    EXPECT_EQ(producer.inserted_states(), 0);
  });
}

// A producer that only walks behind others leaves without ending the
// consumers' search: they stop only with the producer that decides.
TEST(async_workers, a_producer_behind_the_others_withdraws_without_a_word)
{
  test::fast_tables t(0, 1);
  auto a = closed_ring(t);
  simple_instance_factory f(a.get());
  quietly([&] {
    uf_lock_free u(3);
    entered_elsewhere(*a, u);
    queue q(2);
    flags fl;
    // Thread 1 may withdraw; every state is already in the union-find, so it only retraces and
    // leaves.
    dijkstra_async behind(&f, &u, &q, 1, &fl.stop, &fl.stop_strong, true);
    behind.allow_withdrawal(8);
    EXPECT_FALSE(behind.check());
    EXPECT_TRUE(behind.withdrawn());
    EXPECT_FALSE(behind.has_counterexample());
    EXPECT_EQ(behind.inserted_states(), 0);
    EXPECT_EQ(fl.stop_strong.load(), 0);
    // Two polls visit both lists.
    for (int k = 0; k < 2; ++k)
      EXPECT_EQ(q.poll(), nullptr);
    // Only after the withdrawn producer do the decider and a consumer on thread 2 run. The
    // consumer stops once the decider raises the strong flag.
    dijkstra_async decider(&f, &u, &q, 0, &fl.stop, &fl.stop_strong, false);
    async_worker consumer(&f, &u, &q, 2, &fl.stop, &fl.stop_strong);
    std::thread ct([&] { consumer.check(); });
    EXPECT_TRUE(decider.check());
    ct.join();
    EXPECT_EQ(fl.stop_strong.load(), 1);
  });
}

// A set that died holds one node under the dead node and the others under
// it: neither the producer that decides nor one that may withdraw enters
// any of its states again.
TEST(async_workers, producers_skip_every_member_of_a_dead_set)
{
  test::fast_tables t(0, 1);
  auto a = test::make_explicit(
    t, 0, {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {2, 3}, {3, 1, {}, {0}}});
  simple_instance_factory f(a.get());
  quietly([&] {
    for (int tid = 0; tid < 2; ++tid)
      {
        uf_lock_free u(2);
        std::vector<const fasttgba_state*> cycle;
        // States 1 to 3 form the marked cycle. They are set up in the union-find as if another
        // worker had found it, before the producer runs.
        for (int i = 1; i < 4; ++i)
          {
            cycle.push_back(a->make_state(i));
            u.make_set(cycle.back(), 0);
          }
        bool dead = false;
        // Uniting with every mark of the tables gives the set the full acceptance before it is
        // made dead.
        u.unite(cycle[0], cycle[1], markset(t.accs), &dead);
        u.unite(cycle[1], cycle[2], markset(t.accs), &dead);
        u.make_dead(cycle[0]);
        queue q(2);
        flags fl;
        // Thread 1 may withdraw. It enters only one state, so it stays below the limit of 8 and
        // does not withdraw.
        dijkstra_async p(&f, &u, &q, tid, &fl.stop, &fl.stop_strong, tid != 0);
        if (tid)
          p.allow_withdrawal(8);
        EXPECT_FALSE(p.check());
        EXPECT_FALSE(p.withdrawn());
        std::vector<std::string> l = fields(p.statistics_csv());
        ASSERT_EQ(l.size(), 12u);
        // Three transitions from the initial state, the only one entered.
        EXPECT_EQ(l[8], "3") << tid;
        EXPECT_EQ(l[9], "1") << tid;
      }
  });
}

TEST(async_workers, a_consumer_started_after_the_strong_flag_applies_nothing)
{
  test::fast_tables t(0, 2);
  auto a = accepting_loop(t);
  simple_instance_factory f(a.get());
  quietly([&] {
    uf_lock_free u(2);
    queue q(1);
    flags fl;
    fl.stop_strong.store(1);
    // This request is left in the queue, but the raised strong flag keeps the consumer from
    // applying it; the line's first field stays 0.
    q.enqueue(0, UNITE_REQUEST, a->initial_state(), a->initial_state(), 3);
    async_worker consumer(&f, &u, &q, 1, &fl.stop, &fl.stop_strong);
    EXPECT_FALSE(consumer.check());
    EXPECT_EQ(consumer.statistics_csv(), "0,consumer");
  });
}

TEST(async_workers, unite_requests_with_every_mark_are_a_counterexample)
{
  test::fast_tables t(0, 2);
  auto a = test::make_explicit(t, 0, {{0, 1}, {1, 0}});
  simple_instance_factory f(a.get());
  quietly([&] {
    uf_lock_free u(1);
    queue q(2);
    flags fl;
    const fasttgba_state* s0 = a->initial_state();
    // References are added for the first request so that s0 and s1 still hold one each for the
    // last request.
    const fasttgba_state* s1 = a->make_state(1)->add_reference();
    q.enqueue(1, UNITE_REQUEST, s0->add_reference(), s1->add_reference(), 1);
    // The line counts 2 afterwards: only the two unite requests are applied, and the type 99
    // request between them is not counted.
    q.enqueue(1, 99, nullptr, nullptr, 0);
    q.enqueue(1, UNITE_REQUEST, s1, s0, 2);
    async_worker consumer(&f, &u, &q, 0, &fl.stop, &fl.stop_strong);
    EXPECT_TRUE(consumer.check());
    EXPECT_EQ(consumer.statistics_csv(), "2,consumer");
  });
}
