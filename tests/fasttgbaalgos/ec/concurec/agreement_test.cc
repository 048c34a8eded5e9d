// Every checking policy at 1, 2, 4 and 8 threads agrees with the
// sequential check and with mutual reachability, on random fast automata
// (0 to 3 marks, dead ends, self-loops), on their squares, and on
// decomposed products of random systems with random properties.

#include "fasttgba/fasttgba_product.hh"
#include "fasttgbaalgos/ec/concurec/dead_share.hh"
#include "fasttgbaalgos/ec/opt/opt_tarjan_scc.hh"
#include "parts.hh"
#include "run_check.hh"
#include "support/fast_automata.hh"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

using namespace vesk;

namespace
{
  // Fewer automata under ThreadSanitizer, which runs this test too.
  int
  rounds()
  {
    const char* v = std::getenv("VESK_CONCUREC_ROUNDS");
    return v ? std::atoi(v) : 8;
  }

  class policy_agreement : public ::testing::TestWithParam<int>
  {
  protected:
    thread_policy policy() const { return static_cast<thread_policy>(GetParam()); }

    void
    agree(instance_automaton_factory* f, const fasttgba& whole, int parts,
          const std::string& what)
    {
      bool expected = test::brute_force(whole).nonempty;
      simple_instance_factory whole_factory(&whole);
      ASSERT_EQ(opt_tarjan_ec(&whole_factory).check(), expected) << what;
      for (int n : {1, 2, 4, 8})
        {
          if (!test::runnable(policy(), n, parts))
            continue;
          EXPECT_EQ(test::run_check(f, n, policy(), false).answer, expected)
            << what << " threads " << n;
        }
    }
  };
}

TEST_P(policy_agreement, random_automata_and_their_squares)
{
  std::mt19937 gen(1000 + GetParam());
  for (int round = 0; round < rounds(); ++round)
    {
      // The nested search takes at most one mark.
      int marks = policy() == DECOMP_TACAS13_NDFS ? round % 2 : round % 4;
      test::fast_tables t(2, marks);
      int n = 2 + round % 9;
      auto a = test::make_explicit(
        t, 0, test::random_edges(gen, n, 2, marks, 1.5 / n));
      simple_instance_factory f(a.get());
      agree(&f, *a, 1, "automaton " + std::to_string(round));
      fasttgba_product square(a.get(), a.get());
      simple_instance_factory g(&square);
      agree(&g, square, 1, "square " + std::to_string(round));
    }
}

TEST_P(policy_agreement, decomposed_products)
{
  std::mt19937 gen(2000 + GetParam());
  for (int round = 0; round < rounds(); ++round)
    {
      int marks = policy() == DECOMP_TACAS13_NDFS ? round % 2 : round % 4;
      test::fast_tables t(2, marks);
      test::decomposed_product d(t, gen, 3 + round % 6, 1 + round % 4, marks);
      agree(d.factory.get(), *d.product, 3,
            "decomposed " + std::to_string(round));
    }
}

INSTANTIATE_TEST_SUITE_P(dead_share, policy_agreement,
                         ::testing::Values(3, 4, 5, 6, 8, 9, 10, 11, 12, 13,
                                           14, 15, 16, 17, 18, 19, 20, 21, 22,
                                           23, 24));

namespace
{
  class decomposition_agreement : public ::testing::TestWithParam<int>
  {
  };
}

// Fewer threads than parts (or just enough) still check every part that
// the factory offers: with the strong view as the whole automaton, a
// cycle of the weak or terminal part is found by nothing else.
TEST_P(decomposition_agreement, every_offered_part_is_checked)
{
  auto p = static_cast<thread_policy>(GetParam());
  std::mt19937 gen(3000 + GetParam());
  for (int round = 0; round < 3 * rounds(); ++round)
    {
      int marks = p == DECOMP_TACAS13_NDFS ? round % 2 : round % 4;
      test::fast_tables t(2, marks);
      test::decomposed_product d(t, gen, 3 + round % 6, 1 + round % 4, marks);
      bool expected = test::brute_force(*d.product).nonempty;
      for (int n : {1, 2, 3, 4})
        {
          if (!test::runnable(p, n, 3))
            continue;
          EXPECT_EQ(test::run_check(d.parts_only.get(), n, p, false).answer,
                    expected)
            << "decomposed " << round << " threads " << n;
        }
    }
}

// ASYNC_DECOMP_EC_W2 and _W3 need at least three strong threads, which
// leaves a thread for every part.
INSTANTIATE_TEST_SUITE_P(dead_share, decomposition_agreement,
                         ::testing::Values(6, 8, 9, 10, 11, 12, 13, 19, 22,
                                           23, 24));

// The decomposing policies never report a counterexample; the
// reachability policy reports none either and counts the reachable states.
TEST(policy_agreement_scc, decomposing_and_reachability_policies)
{
  std::mt19937 gen(77);
  for (int round = 0; round < rounds(); ++round)
    {
      test::fast_tables t(1, 1 + round % 2);
      int n = 2 + round % 12;
      auto a = test::make_explicit(
        t, 0, test::random_edges(gen, n, 1, 1 + round % 2, 2.0 / n));
      int reachable = static_cast<int>(test::explore_graph(*a).arcs.size());
      simple_instance_factory f(a.get());
      for (int threads : {1, 2, 4, 8})
        {
          for (thread_policy p : {FULL_TARJAN, FULL_DIJKSTRA, MIXED})
            EXPECT_FALSE(test::run_check(&f, threads, p, false).answer);
          test::check_run r = test::run_check(&f, threads, REACHABILITY_EC,
                                               false);
          EXPECT_FALSE(r.answer);
          EXPECT_NE(r.out.find(" insert = " + std::to_string(reachable)
                               + "  elapsed"),
                    std::string::npos)
            << r.out;
        }
    }
}
