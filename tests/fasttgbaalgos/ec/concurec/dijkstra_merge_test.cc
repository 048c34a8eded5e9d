// The Dijkstra workers share the components they close through the
// union-find: every state of a closed component must be dead there, also
// the ones a merge absorbed, or the state is entered again by whoever
// meets it next.  Alone and without swarming, a worker must therefore
// search exactly as the sequential check does.

#include "fasttgbaalgos/ec/concur/queue.hh"
#include "fasttgbaalgos/ec/concur/uf.hh"
#include "fasttgbaalgos/ec/concurec/concur_opt_dijkstra_scc.hh"
#include "fasttgbaalgos/ec/concurec/dead_share.hh"
#include "fasttgbaalgos/ec/opt/opt_dijkstra_scc.hh"
#include "support/fast_automata.hh"
#include "worker_support.hh"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace vesk;

namespace
{
  struct shape
  {
    const char* name;
    int marks;
    std::vector<test::fast_edge> edges;
  };

  // Every state of each shape is reachable, and the successors are
  // visited in the order of the list.
  const std::vector<shape>&
  shapes()
  {
    static const std::vector<shape> res = {
      {"back edges into the top root only",
       1,
       {{0, 1}, {1, 1}, {1, 2}, {2, 2}, {0, 2}}},
      {"a back edge to the root just below the top",
       1,
       {{0, 1}, {1, 2}, {2, 1}, {0, 3}, {3, 2}}},
      {"a back edge to a deeper root",
       1,
       {{0, 1}, {1, 2}, {2, 3}, {3, 1}, {0, 4}, {4, 3}, {4, 2}}},
      {"a chain of merges, the later ones absorbing merged components",
       1,
       {{0, 1},
        {1, 2},
        {2, 1},
        {2, 3},
        {3, 4},
        {4, 3},
        {3, 3},
        {4, 1},
        {0, 5},
        {5, 4},
        {5, 3},
        {5, 2}}},
      {"merges inside a component that a later merge absorbs",
       1,
       {{0, 1},
        {1, 2},
        {2, 3},
        {3, 2},
        {3, 4},
        {4, 3},
        {4, 1},
        {0, 5},
        {5, 4}}},
      {"marks that never complete, on the merges and a self-loop",
       2,
       {{0, 1},
        {1, 2},
        {2, 1, {}, {0}},
        {0, 3},
        {3, 2, {}, {1}},
        {3, 3, {}, {0}}}},
      {"an accepting cycle found after meeting a closed component",
       2,
       {{0, 1},
        {1, 2, {}, {0}},
        {2, 1},
        {0, 3},
        {3, 2},
        {3, 4},
        {4, 3, {}, {0, 1}}}},
      {"a self-loop on a merged root completing its marks",
       2,
       {{0, 1}, {1, 2}, {2, 3}, {3, 1, {}, {0}}, {1, 1, {}, {1}}}},
      {"no acceptance marks: the first cycle is accepting",
       0,
       {{0, 1}, {1, 2}, {2, 1}, {0, 3}, {3, 2}}},
    };
    return res;
  }

  // Columns of the sequential check's statistics line.
  constexpr std::size_t transitions_column = 7;
  constexpr std::size_t states_column = 8;

  const std::vector<std::function<std::unique_ptr<uf>()>> union_finds = {
    [] { return std::make_unique<uf_lock_free>(1); },
    [] { return std::make_unique<uf_fine_grain>(1); },
  };

  // What a sequential check and a worker did on the same automaton.
  struct pair_run
  {
    bool answer;
    bool worker_answer;
    std::vector<std::string> line;
    std::vector<std::string> worker_line;
    int inserted;
  };

  // The sequential check and the worker, alone and without swarming, over
  // f (the union-find's summary goes to standard output, so the caller
  // runs this quietly and judges the result afterwards).
  template<typename Sequential, typename Worker>
  pair_run
  run_both(instance_automaton_factory* f, uf& u)
  {
    Sequential sequential(f);
    pair_run r;
    r.answer = sequential.check();
    r.line = test::fields(sequential.statistics_csv());
    test::flags fl;
    Worker w(f, &u, 0, &fl.stop, &fl.stop_strong, false);
    r.worker_answer = w.check();
    // The worker's line is its tag, then the sequential check's columns.
    r.worker_line = test::fields(w.statistics_csv());
    r.worker_line.erase(r.worker_line.begin());
    r.inserted = w.inserted_states();
    return r;
  }

  // The same answer, the same transitions and states entered, and each
  // state entered put first into the union-find by the worker.  Returns
  // the number of states entered.
  int
  expect_alike(const pair_run& r, const std::string& what)
  {
    EXPECT_EQ(r.worker_answer, r.answer) << what;
    EXPECT_EQ(r.worker_line.at(transitions_column),
              r.line.at(transitions_column))
      << what;
    EXPECT_EQ(r.worker_line.at(states_column), r.line.at(states_column))
      << what;
    EXPECT_EQ(std::to_string(r.inserted), r.line.at(states_column)) << what;
    return std::stoi(r.line.at(states_column));
  }

  // The states of an explicit automaton named in its edge list.
  std::vector<const fasttgba_state*>
  states_of(fasttgbaexplicit& a, const std::vector<test::fast_edge>& edges)
  {
    std::set<int> ids;
    for (const test::fast_edge& e : edges)
      {
        ids.insert(e.src);
        ids.insert(e.dst);
      }
    std::vector<const fasttgba_state*> res;
    for (int id : ids)
      res.push_back(a.make_state(id));
    return res;
  }
}

TEST(concur_dijkstra_workers, alone_they_enter_each_state_once)
{
  for (const shape& c : shapes())
    {
      test::fast_tables t(0, c.marks);
      auto a = test::make_explicit(t, 0, c.edges);
      simple_instance_factory f(a.get());
      std::vector<const fasttgba_state*> states = states_of(*a, c.edges);
      test::explored_graph g = test::explore_graph(*a);
      ASSERT_EQ(g.arcs.size(), states.size()) << c.name;
      bool nonempty = test::brute_force(g).nonempty;
      for (const auto& make_uf : union_finds)
        {
          pair_run d, e;
          std::vector<bool> dead;
          test::quietly([&] {
            std::unique_ptr<uf> u = make_uf();
            d = run_both<opt_dijkstra_scc, concur_opt_dijkstra_scc>(&f, *u);
            for (const fasttgba_state* s : states)
              dead.push_back(u->is_dead(s));
            std::unique_ptr<uf> v = make_uf();
            e = run_both<opt_dijkstra_ec, concur_opt_dijkstra_ec>(&f, *v);
          });
          // The whole decomposition: each state entered once, and all of
          // them dead for any other worker.
          EXPECT_EQ(expect_alike(d, c.name), static_cast<int>(states.size()))
            << c.name;
          for (std::size_t i = 0; i < states.size(); ++i)
            EXPECT_TRUE(dead[i])
              << c.name << ": " << a->state_to_string(states[i]);
          expect_alike(e, c.name);
          EXPECT_EQ(e.answer, nonempty) << c.name;
        }
    }
}

// Random small automata with few marks, so that many are empty and are
// searched to the end.
TEST(concur_dijkstra_workers,
     alone_they_search_random_automata_as_the_sequential_check)
{
  std::mt19937 gen(2024);
  for (int round = 0; round < 400; ++round)
    {
      int marks = round % 3;
      test::fast_tables t(1, marks);
      int n = 2 + round % 11;
      auto a = test::make_explicit(
        t, 0, test::random_edges(gen, n, 1, marks, 1.5 / n));
      simple_instance_factory f(a.get());
      bool nonempty = test::brute_force(*a).nonempty;
      std::string what = "round " + std::to_string(round);
      pair_run d, e;
      test::quietly([&] {
        uf_lock_free u(1);
        d = run_both<opt_dijkstra_scc, concur_opt_dijkstra_scc>(&f, u);
        uf_lock_free v(1);
        e = run_both<opt_dijkstra_ec, concur_opt_dijkstra_ec>(&f, v);
      });
      expect_alike(d, what);
      expect_alike(e, what);
      EXPECT_EQ(e.answer, nonempty) << what;
    }
}

// The asynchronous producer sends the same unions: once a consumer has
// applied all of them, the states of every component it closed are dead.
TEST(concur_dijkstra_workers, the_producer_s_requests_kill_whole_components)
{
  for (const shape& c : shapes())
    {
      test::fast_tables t(0, c.marks);
      auto a = test::make_explicit(t, 0, c.edges);
      simple_instance_factory f(a.get());
      if (test::brute_force(*a).nonempty)
        continue;
      std::vector<const fasttgba_state*> states = states_of(*a, c.edges);
      bool produced = true, consumed = true;
      std::vector<bool> dead;
      test::quietly([&] {
        uf_lock_free u(2);
        queue q(1);
        test::flags fl;
        dijkstra_async producer(&f, &u, &q, 0, &fl.stop, &fl.stop_strong,
                                false);
        produced = producer.check();
        // The consumer runs after the producer, and so applies every
        // request up to the producer's end.
        fl.stop_strong.store(0);
        async_worker consumer(&f, &u, &q, 1, &fl.stop, &fl.stop_strong);
        consumed = consumer.check();
        for (const fasttgba_state* s : states)
          dead.push_back(u.is_dead(s));
      });
      EXPECT_FALSE(produced) << c.name;
      EXPECT_FALSE(consumed) << c.name;
      for (std::size_t i = 0; i < states.size(); ++i)
        EXPECT_TRUE(dead[i])
          << c.name << ": " << a->state_to_string(states[i]);
    }
}
