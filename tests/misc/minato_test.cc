#include "misc/minato.hh"

#include "misc/bddalloc.hh"
#include "misc/bddop.hh"
#include "misc/random_bdd.hh"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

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

  // Covers of random functions in a node table small enough to be
  // collected many times, some in the middle of an enumeration, with
  // functions and cubes kept or dropped along the way.  Gives what the
  // package shows of its node table: the number of every cube made, the
  // nodes produced, the collections, and the numbers of fresh nodes made
  // at the end.  With forget_each_time, the remembered sub-problems are
  // dropped before every cube, so that almost every operation is redone.
  std::vector<long>
  node_table_trace(bool forget_each_time)
  {
    std::vector<long> trace;
    std::mt19937 gen(4711);
    std::vector<bdd> kept;
    for (int round = 0; round < 150; ++round)
      {
        bdd f = vesk::test::random_bdd(gen, 8, 5);
        bdd g = vesk::test::random_bdd(gen, 8, 4);
        for (const bdd& h : {f, f | g, f, g & !f, f | g})
          {
            irredundant_cover cover(h);
            for (;;)
              {
                if (forget_each_time)
                  irredundant_cover::forget_subproblems();
                bdd cube = cover.next_cube();
                trace.push_back(cube.id());
                if (cube == bddfalse)
                  break;
                if (gen() % 4 == 0)
                  kept.push_back(cube);
              }
          }
        if (kept.size() > 40)
          kept.erase(kept.begin(), kept.begin() + 20);
      }
    bddStat stat;
    bdd_stats(&stat);
    trace.push_back(stat.produced);
    trace.push_back(stat.gbcnum);
    trace.push_back(bdd_getnodenum());
    for (int v = 0; v < 8; ++v)
      trace.push_back((bdd_ithvar(v) & bdd_nithvar((v + 3) % 8)).id());
    return trace;
  }

  // Runs the trace in a child process started from the current package
  // state.
  std::vector<long>
  trace_in_child(bool forget_each_time)
  {
    int fds[2];
    if (pipe(fds) != 0)
      return {};
    pid_t child = fork();
    if (child == 0)
      {
        close(fds[0]);
        std::vector<long> trace = node_table_trace(forget_each_time);
        std::size_t bytes = trace.size() * sizeof(long);
        const char* data = reinterpret_cast<const char*>(trace.data());
        while (bytes > 0)
          {
            ssize_t n = write(fds[1], data, bytes);
            if (n <= 0)
              _exit(1);
            data += n;
            bytes -= n;
          }
        _exit(0);
      }
    close(fds[1]);
    std::vector<long> trace;
    long value;
    std::size_t have = 0;
    char* into = reinterpret_cast<char*>(&value);
    for (;;)
      {
        ssize_t n = read(fds[0], into + have, sizeof value - have);
        if (n <= 0)
          break;
        have += n;
        if (have == sizeof value)
          {
            trace.push_back(value);
            have = 0;
          }
      }
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return trace;
  }

  // Remembering sub-problems must not change the node table: every node
  // number, every collection and the nodes produced are those of the
  // enumeration that recomputes everything.
  TEST(minato_memo, leaves_the_node_table_as_recomputation_does)
  {
    ASSERT_FALSE(bdd_isrunning()) << "this case needs a package of its own";
    bdd_init(500, 100);
    bdd_gbc_hook(nullptr);
    bdd_setvarnum(2);
    allocated_vars vars{8};
    std::vector<long> remembered = trace_in_child(false);
    std::vector<long> recomputed = trace_in_child(true);
    ASSERT_GT(remembered.size(), 100u);
    EXPECT_GT(remembered[remembered.size() - 10], 3)
      << "the package should have collected several times";
    EXPECT_EQ(remembered, recomputed);
  }

  // Another collection handler installed meanwhile still hears of every
  // collection.
  TEST(minato_memo, keeps_a_handler_installed_by_somebody_else)
  {
    static int calls = 0;
    allocated_vars vars{4};
    bdd_gbc_hook([](int, bddGbcStat*) { ++calls; });
    irredundant_cover cover(bdd_ithvar(0) | bdd_ithvar(1));
    EXPECT_TRUE(cover.next_cube() != bddfalse);
    bdd_gbc();
    EXPECT_EQ(calls, 2);
  }
}
