// One product checked again and again by the parallel check: each check's
// workers are new threads, and the check's tables go on the caller's
// thread, so the states of one check are released by a thread that lives
// on.  The next checks must reuse them instead of mapping new chunks.

#include "fasttgba/fasttgba_product.hh"
#include "run_check.hh"
#include "support/fast_automata.hh"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace vesk;

namespace
{
  // A system of n states, each with two successors, whose transitions read
  // p0 or not, times a complete property of four states without marks: no
  // accepting cycle, so every check explores every reachable state.
  struct repeated_product
  {
    test::fast_tables t{1, 1};
    std::unique_ptr<fasttgbaexplicit> system;
    std::unique_ptr<fasttgbaexplicit> property;
    // With nested: ((system x true) x true') x property.
    std::unique_ptr<fasttgbaexplicit> left_true;
    std::unique_ptr<fasttgbaexplicit> right_true;
    std::unique_ptr<fasttgba_product> inner;
    std::unique_ptr<fasttgba_product> middle;
    std::unique_ptr<fasttgba_product> product;

    repeated_product(int n, bool nested)
    {
      std::vector<test::fast_edge> sys;
      for (int s = 0; s < n; ++s)
        {
          sys.push_back({s, (s + 1) % n, {{0, s % 2 == 0}}});
          sys.push_back({s, (7 * s + 3) % n, {{0, s % 3 == 0}}});
        }
      system = test::make_explicit(t, 0, sys);
      std::vector<test::fast_edge> prop;
      for (int s = 0; s < 4; ++s)
        for (int d = 0; d < 4; ++d)
          prop.push_back({s, d, {{0, (s + d) % 2 == 0}}});
      property = test::make_explicit(t, 0, prop);
      const fasttgba* left = system.get();
      if (nested)
        {
          // The true automata's states are numbered apart from the others.
          left_true = test::make_explicit(t, n + 1, {{n + 1, n + 1}});
          right_true = test::make_explicit(t, n + 2, {{n + 2, n + 2}});
          inner = std::make_unique<fasttgba_product>(left, left_true.get());
          middle =
            std::make_unique<fasttgba_product>(inner.get(), right_true.get());
          left = middle.get();
        }
      product = std::make_unique<fasttgba_product>(left, property.get());
    }

    // The chunks of every product's pool of states.
    std::size_t
    chunks() const
    {
      std::size_t res = product->pool().chunk_count();
      for (const auto& p : {inner.get(), middle.get()})
        if (p)
          res += p->pool().chunk_count();
      return res;
    }
  };

  struct repeated_case
  {
    const char* name;
    bool nested;
    int threads;
  };

  void
  PrintTo(const repeated_case& c, std::ostream* os)
  {
    *os << c.name;
  }

  class repeated_checks : public ::testing::TestWithParam<repeated_case>
  {
  };
}

TEST_P(repeated_checks, map_no_chunk_after_the_first_check)
{
  const repeated_case& c = GetParam();
  repeated_product p(3000, c.nested);
  simple_instance_factory f(p.product.get());
  std::size_t first = 0;
  for (int round = 0; round < 12; ++round)
    {
      ASSERT_FALSE(test::run_check(&f, c.threads, FULL_DIJKSTRA_EC).answer);
      if (round == 0)
        first = p.chunks();
      ASSERT_EQ(p.chunks(), first) << "check " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(
  dead_share, repeated_checks,
  ::testing::Values(repeated_case{"plain_one_worker", false, 1},
                    repeated_case{"plain_three_workers", false, 3},
                    repeated_case{"nested_one_worker", true, 1},
                    repeated_case{"nested_three_workers", true, 3}),
  [](const ::testing::TestParamInfo<repeated_case>& i) {
    return std::string(i.param.name);
  });
