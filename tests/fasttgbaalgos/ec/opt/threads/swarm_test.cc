// Several threads explore one product at once, each with its own swarm
// order: the states' reference counts, the product's pool and the
// per-thread generators are shared or not as they must be (this test also
// runs under ThreadSanitizer).

#include "fasttgba/fasttgba_product.hh"
#include "fasttgbaalgos/ec/opt/opt_dijkstra_scc.hh"
#include "fasttgbaalgos/ec/unioncheck.hh"
#include "fasttgbaalgos/tgba2fasttgba.hh"
#include "ltlast/atomic_prop.hh"
#include "support/fast_automata.hh"
#include "support/formula_reader.hh"
#include "tgbaalgos/mtl2tgba_fm.hh"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace vesk;

namespace
{
  struct thread_result
  {
    bool answer;
    std::string line;
  };

  // Four threads, each with its own check over the one product.
  std::vector<thread_result>
  swarm(const fasttgba& product)
  {
    simple_instance_factory factory(&product);
    std::vector<thread_result> results(4);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
      threads.emplace_back([&factory, &results, i] {
        opt_dijkstra_ec c(&factory, "", true, i + 1);
        results[i].answer = c.check();
        results[i].line = c.statistics_csv();
      });
    for (std::thread& t : threads)
      t.join();
    return results;
  }
}

TEST(swarm, four_threads_check_one_product)
{
  bdd_dict dict;
  test::fast_tables t(2);
  test::formula_holder f(test::read("G(p0 -> F p1)"));
  std::unique_ptr<tgba_explicit_formula> property(
    mtl2tgba_fm(f.get(), &dict));
  std::unique_ptr<fasttgbaexplicit> right(
    fasttgba_from_tgba(property.get(), t.aps, t.accs));
  std::mt19937 gen(4);
  int nonempty = 0;
  for (int round = 0; round < 6; ++round)
    {
      // A system whose states all have successors; in odd rounds p0 is
      // always true and p1 never, so that G(p0 -> F p1) fails everywhere.
      std::vector<test::fast_edge> edges =
        test::random_edges(gen, 300, 1, 0, 0.01);
      for (int s = 0; s < 300; ++s)
        edges.push_back({s, (s + 1) % 300, {{0, true}}});
      if (round % 2)
        for (test::fast_edge& e : edges)
          e.lits = {{0, true}, {1, false}};
      auto left = test::make_explicit(t, 0, edges);
      fasttgba_product p(left.get(), right.get());
      // The reference: a sequential check of another algorithm, itself
      // checked against mutual reachability on small automata.
      simple_instance_factory factory(&p);
      bool expected = unioncheck(&factory, "").check();
      nonempty += expected;
      std::vector<thread_result> first = swarm(p);
      std::vector<thread_result> again = swarm(p);
      for (int i = 0; i < 4; ++i)
        {
          EXPECT_EQ(first[i].answer, expected) << round << ' ' << i;
          // Each thread's order depends on its seed alone.
          EXPECT_EQ(first[i].line, again[i].line) << round << ' ' << i;
        }
    }
  // Both answers occur.
  EXPECT_GT(nonempty, 0);
  EXPECT_LT(nonempty, 6);
}
