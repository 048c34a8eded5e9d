#include "misc/minato.hh"

#include "misc/bddalloc.hh"
#include "misc/bddop.hh"
#include "misc/random_bdd.hh"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace
{
  using vesk::irredundant_cover;

  struct allocated_vars
  {
    explicit allocated_vars(int n) { alloc.take_vars(n); }
    vesk::bdd_allocator alloc;
  };

  // Variables a..e are 0..4.
  class minato : public testing::Test
  {
  protected:
    allocated_vars vars{5};
    bdd a = bdd_ithvar(0);
    bdd b = bdd_ithvar(1);
    bdd c = bdd_ithvar(2);
    bdd d = bdd_ithvar(3);
    bdd e = bdd_ithvar(4);
  };

  std::vector<bdd>
  all_cubes(irredundant_cover& cover)
  {
    std::vector<bdd> cubes;
    for (bdd cube = cover.next_cube(); cube != bddfalse;
         cube = cover.next_cube())
      {
        cubes.push_back(cube);
        if (cubes.size() > 1000)
          break;
      }
    return cubes;
  }

  bool
  same_sequence(const std::vector<bdd>& got, const std::vector<bdd>& want)
  {
    if (got.size() != want.size())
      return false;
    for (std::size_t i = 0; i < got.size(); ++i)
      if (got[i] != want[i])
        return false;
    return true;
  }

  TEST_F(minato, cube_sequences)
  {
    struct row
    {
      const char* what;
      bdd f;
      std::vector<bdd> cubes;
    };
    const std::vector<row> rows = {
      {"false", bddfalse, {}},
      {"true", bddtrue, {bddtrue}},
      {"a cube", a & !b, {a & !b}},
      {"a | b", a | b, {a, b}},
      {"(a & b) | ((!a) & c)", (a & b) | ((!a) & c), {(!a) & c, a & b}},
      {"forced prefix a", a & (b | c), {a & b, a & c}},
      {"a xor b", a ^ b, {(!a) & b, a & (!b)}},
      {"(a & b) | c", (a & b) | c, {a & b, c}},
      {"(!a) | (!b)", (!a) | (!b), {(!a), (!b)}},
      {"d | ((!b) & e)", d | ((!b) & e), {(!b) & e, d}},
    };
    for (const row& r : rows)
      {
        irredundant_cover cover(r.f);
        EXPECT_TRUE(same_sequence(all_cubes(cover), r.cubes)) << r.what;
      }
  }

  TEST_F(minato, restricted_variables_leave_residual_functions)
  {
    struct row
    {
      const char* what;
      bdd f;
      bdd vars;
      std::vector<bdd> cubes;
    };
    const std::vector<row> rows = {
      {"(a & b) | c over a", (a & b) | c, a, {a & (b | c), c}},
      {"(a & b) | ((!a) & c) over b", (a & b) | ((!a) & c), b,
       {b & (a | c), (!a) & c}},
      {"a & (b | c) over nothing", a & (b | c), bddtrue, {a & (b | c)}},
    };
    for (const row& r : rows)
      {
        irredundant_cover cover(r.f, r.vars);
        EXPECT_TRUE(same_sequence(all_cubes(cover), r.cubes)) << r.what;
      }
  }

  TEST_F(minato, stays_exhausted)
  {
    irredundant_cover cover(a | b);
    cover.next_cube();
    cover.next_cube();
    for (int i = 0; i < 3; ++i)
      EXPECT_TRUE(cover.next_cube() == bddfalse);
    irredundant_cover none(bddfalse);
    EXPECT_TRUE(none.next_cube() == bddfalse);
    EXPECT_TRUE(none.next_cube() == bddfalse);
  }

  // Cubes of random functions: each is a cube within f, none repeats or is
  // redundant, together they are f, and for the first branching variable
  // the cubes with its negation come first, then those with it, then those
  // without it.
  TEST_F(minato, random_functions_get_irredundant_ordered_covers)
  {
    std::mt19937 gen(2024);
    for (int round = 0; round < 300; ++round)
      {
        bdd f = vesk::test::random_bdd(gen, 5, 4);
        irredundant_cover cover(f);
        std::vector<bdd> cubes = all_cubes(cover);
        bdd sum = bddfalse;
        for (std::size_t i = 0; i < cubes.size(); ++i)
          {
            const bdd& cube = cubes[i];
            ASSERT_TRUE(bdd_satone(cube) == cube || cube == bddtrue);
            ASSERT_TRUE((cube & !f) == bddfalse);
            bdd others = bddfalse;
            for (std::size_t j = 0; j < cubes.size(); ++j)
              if (j != i)
                others |= cubes[j];
            ASSERT_TRUE((cube & !others) != bddfalse) << "redundant cube";
            sum |= cube;
          }
        ASSERT_TRUE(sum == f);

        bdd rest = f;
        bdd prefix = bdd_forced_prefix(rest);
        (void)prefix;
        if (rest == bddtrue || rest == bddfalse)
          continue;
        int x = bdd_var(rest);
        // 0: contains !x, 1: contains x, 2: no x.  Never decreasing.
        int group = 0;
        for (const bdd& cube : cubes)
          {
            int g;
            if ((cube & bdd_ithvar(x)) == bddfalse)
              g = 0;
            else if ((cube & bdd_nithvar(x)) == bddfalse)
              g = 1;
            else
              g = 2;
            ASSERT_GE(g, group);
            group = g;
          }
      }
  }

  TEST_F(minato, deep_functions_need_no_call_stack)
  {
    // A parity over many variables has exponentially many cubes; the
    // enumeration can stop after a few.
    vars.alloc.take_vars(60);
    bdd parity = bddfalse;
    for (int v = 0; v < 64; ++v)
      parity ^= bdd_ithvar(v);
    irredundant_cover cover(parity);
    for (int i = 0; i < 5; ++i)
      {
        bdd cube = cover.next_cube();
        ASSERT_TRUE(cube != bddfalse);
        EXPECT_TRUE((cube & !parity) == bddfalse);
      }
  }
}
