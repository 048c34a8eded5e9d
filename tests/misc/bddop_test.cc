/*
 * Tests helper BDD operations against the package's own primitives: quantifying everything outside
 * a variable cube, entailment, splitting off forced literals, merging cubes, joining and copying
 * rename pairs, and reference counting on raw node numbers. The fixture makes its allocator take
 * six variables before the handles a..e are built, and clears a global list that record_error
 * fills. Tests that expect errors swap record_error in with bdd_error_hook, restore the old hook,
 * then compare the list of codes. Randomised checks use fixed seeds, so a failure repeats on every
 * run. The last test runs with no package started.
 */
#include "misc/bddop.hh"

#include "misc/bddalloc.hh"
#include "misc/random_bdd.hh"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
  // Codes collected by record_error; it is global, so it outlives each test and must be cleared
  // before use.
  std::vector<int> reported;

  void
  record_error(int code)
  {
    reported.push_back(code);
  }

  // An allocator holding the first n variables, made before any handle.
  struct allocated_vars
  {
    // Variables are taken in the body, once the allocator member is fully constructed.
    explicit allocated_vars(int n) { alloc.take_vars(n); }
    vesk::bdd_allocator alloc;
  };

  // Starts the package with six variables, a..e = 0..4 and 5.
  class bddop : public testing::Test
  {
  protected:
    // Clearing here keeps codes from an earlier test out of this one's checks.
    bddop() { reported.clear(); }

    // Declared before a..e: members initialise in declaration order, so the variables exist before
    // bdd_ithvar is called for them.
    allocated_vars vars{6};
    vesk::bdd_allocator& alloc = vars.alloc;
    bdd a = bdd_ithvar(0);
    bdd b = bdd_ithvar(1);
    bdd c = bdd_ithvar(2);
    bdd d = bdd_ithvar(3);
    bdd e = bdd_ithvar(4);
  };

  // Every package variable outside the cube vars (all of them for a
  // constant vars): the set the *_outside forms quantify.
  bdd
  outside_of(const bdd& vars)
  {
    // Builds a cube by conjoining each variable the cube vars does not entail; with six variables
    // and vars = a & b this gives c & d & e & var 5. Constants take every variable, because
    // bddfalse entails every variable and would otherwise leave none.
    bdd result = bddtrue;
    for (int v = 0; v < bdd_varnum(); ++v)
      if (vars == bddtrue || vars == bddfalse
          || !bdd_entails(vars, bdd_ithvar(v)))
        result &= bdd_ithvar(v);
    return result;
  }

  TEST_F(bddop, exist_outside_keeps_only_the_given_variables)
  {
    struct row
    {
      bdd f, vars, expected;
    };
    // Trace of one row: in (a >> b) & (c ^ d) with c, d kept, a >> b is quantified to true and c ^
    // d stays; a constant vars quantifies all variables, so a satisfiable f gives bddtrue.
    const std::vector<row> rows = {
      {a & b & c, b, b},
      {a | b, bddtrue, bddtrue},
      {bddfalse, a & b, bddfalse},
      {bddtrue, a, bddtrue},
      {(a & (!b)) | (c & d), a & b, bddtrue},
      {(a >> b) & (c ^ d), c & d, c ^ d},
      {a & !b, bddfalse, bddtrue},
      {a & !b, e, bddtrue},
    };
    for (const row& r : rows)
      EXPECT_TRUE(bdd_exist_outside(r.f, r.vars) == r.expected);
  }

  TEST_F(bddop, outside_forms_equal_the_package_quantifiers_on_the_rest)
  {
    std::mt19937 gen(12345);
    for (int round = 0; round < 300; ++round)
      {
        bdd f = vesk::test::random_bdd(gen, 6, 4);
        bdd g = vesk::test::random_bdd(gen, 6, 4);
        bdd vars = vesk::test::random_var_cube(gen, 6);
        bdd rest = outside_of(vars);
        // ASSERT stops at the first mismatch, so a bad round does not flood the output with the
        // same failure.
        ASSERT_TRUE(bdd_exist_outside(f, vars) == bdd_exist(f, rest));
        ASSERT_TRUE(bdd_forall_outside(f, vars) == bdd_forall(f, rest));
        ASSERT_TRUE(bdd_unique_outside(f, vars) == bdd_unique(f, rest));
        // Covers every operator code from bddop_and to bddop_invimp inclusive.
        for (int op = bddop_and; op <= bddop_invimp; ++op)
          {
            bdd applied = bdd_apply(f, g, op);
            ASSERT_TRUE(bdd_apply_exist_outside(f, g, op, vars)
                        == bdd_exist(applied, rest))
              << "op " << op;
            ASSERT_TRUE(bdd_apply_forall_outside(f, g, op, vars)
                        == bdd_forall(applied, rest))
              << "op " << op;
            // The unique form is checked against the package's combined apply-and-unique call on
            // the complement set.
            ASSERT_TRUE(bdd_apply_unique_outside(f, g, op, vars)
                        == bdd_appuni(f, g, op, rest))
              << "op " << op;
          }
      }
    // No error may be reported in any of the 300 rounds.
    EXPECT_TRUE(reported.empty());
  }

  TEST_F(bddop, entails_table)
  {
    struct row
    {
      bdd f, g;
      int expected;
    };
    // Edge rows: bddfalse entails anything, anything entails bddtrue, bddtrue does not entail a,
    // and a does not entail bddfalse.
    const std::vector<row> rows = {
      {a & b, a, 1},     {a, a & b, 0},         {bddfalse, c, 1},
      {c, bddtrue, 1},   {bddtrue, a, 0},       {a, bddfalse, 0},
      {a, a, 1},         {a & !c, a | b, 1},    {a | b, a & !c, 0},
      {(!a) & d, (!a), 1},   {d, (!a) | d, 1},        {b & c, a | b, 1},
    };
    for (const row& r : rows)
      EXPECT_EQ(bdd_entails(r.f, r.g), r.expected);
  }

  TEST_F(bddop, entails_agrees_with_implication)
  {
    std::mt19937 gen(777);
    for (int round = 0; round < 500; ++round)
      {
        bdd f = vesk::test::random_bdd(gen, 5, 4);
        bdd g = vesk::test::random_bdd(gen, 5, 3);
        // Every third round g is widened to include f, so at least those rounds expect 1.
        if (round % 3 == 0)
          g |= f;  // make entailment common enough
        // Entailment by definition: f entails g exactly when f & !g is empty.
        int expected = (f & !g) == bddfalse ? 1 : 0;
        ASSERT_EQ(bdd_entails(f, g), expected);
      }
  }

  TEST_F(bddop, forced_prefix_splits_off_the_forced_literals)
  {
    struct row
    {
      bdd f, prefix, rest;
    };
    const std::vector<row> rows = {
      {(!a) & b & (c | d), (!a) & b, c | d},
      {a & !b & c, a & !b & c, bddtrue},
      {c | d, bddtrue, c | d},
      {bddtrue, bddtrue, bddtrue},
      {bddfalse, bddfalse, bddfalse},
      {a & ((b & c) | ((!b) & d)), a, (b & c) | ((!b) & d)},
    };
    for (const row& r : rows)
      {
        bdd f = r.f;
        // f is taken by reference and left holding the remainder; for (!a) & b & (c | d) the
        // prefix is (!a) & b and f becomes c | d, and their conjunction must rebuild the input.
        bdd prefix = bdd_forced_prefix(f);
        EXPECT_TRUE(prefix == r.prefix);
        EXPECT_TRUE(f == r.rest);
        EXPECT_TRUE((prefix & f) == r.f);
      }
  }

  TEST_F(bddop, merge_cubes_table)
  {
    struct row
    {
      bdd x, y, expected;
    };
    // In these rows a variable present in both cubes comes out positive exactly when the two
    // literals differ, as a & !b with a & c gives !a & !b & c; a constant true operand returns the
    // other cube.
    const std::vector<row> rows = {
      {a & (!b), a & c, (!a) & (!b) & c},
      {!a, !a, !a},
      {a, !a, a},
      {!a, a, a},
      {bddtrue, b & !c, b & !c},
      {b & !c, bddtrue, b & !c},
      {a & d, (!b) & e, a & (!b) & d & e},
    };
    for (const row& r : rows)
      EXPECT_TRUE(bdd_merge_cubes(r.x, r.y) == r.expected);
  }

  TEST_F(bddop, joined_pairs_do_both_renamings)
  {
    bddPair* p = bdd_newpair();
    bdd_setpair(p, 0, 1);  // a -> b
    bddPair* q = bdd_newpair();
    bdd_setpair(q, 2, 3);  // c -> d
    bddPair* joined = bdd_join_pairs(p, q);
    ASSERT_NE(joined, nullptr);
    EXPECT_TRUE(bdd_replace(a & !c & e, joined) == (b & !d & e));
    // The joined pair's last field is the larger of the two inputs'.
    EXPECT_EQ(joined->last, std::max(p->last, q->last));

    // Joining with a pair doing the same renaming is fine as well.
    bddPair* same = bdd_duplicate_pair(p);
    // Both pairs rename a to b, which does not conflict.
    bddPair* again = bdd_join_pairs(p, same);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(bdd_replace(a & c, again) == (b & c));
    EXPECT_TRUE(reported.empty());
    // Each of the five pairs is freed separately, including the duplicate and both joins.
    for (bddPair* x : {p, q, joined, same, again})
      bdd_freepair(x);
  }

  TEST_F(bddop, duplicate_pair_is_a_separate_copy)
  {
    bddPair* p = bdd_newpair();
    bdd_setpair(p, 0, 4);
    bddPair* copy = bdd_duplicate_pair(p);
    ASSERT_NE(copy, nullptr);
    // The copy has its own id while keeping the same renaming and last.
    EXPECT_NE(copy->id, p->id);
    EXPECT_EQ(copy->last, p->last);
    // Mapping a to itself undoes p's renaming, while the copy still maps a to e.
    bdd_setpair(p, 0, 0);
    EXPECT_TRUE(bdd_replace(a & b, copy) == (e & b));
    EXPECT_TRUE(bdd_replace(a & b, p) == (a & b));
    // The package keeps the copy up to date when variables are added.
    alloc.take_vars(3);
    EXPECT_TRUE(bdd_replace(a & bdd_ithvar(7), copy) == (e & bdd_ithvar(7)));
    bdd_freepair(p);
    bdd_freepair(copy);
  }

  TEST_F(bddop, unmergeable_pairs_report_their_error)
  {
    bddPair* p = bdd_newpair();
    bdd_setpair(p, 0, 1);  // a -> b
    bddPair* q = bdd_newpair();
    bdd_setpair(q, 0, 2);  // a -> c
    // The old hook is restored before the checks, so a failing expectation does not run under the
    // recording hook.
    bddinthandler old = bdd_error_hook(record_error);
    EXPECT_EQ(bdd_join_pairs(p, q), nullptr);
    bdd_error_hook(old);
    EXPECT_EQ(reported, std::vector<int>{BDD_PAIRJOIN});
    bdd_freepair(p);
    bdd_freepair(q);
  }

  // Runs inside EXPECT_EXIT's child process; the pairs are not freed because the default handler
  // ends the process.
  void
  join_conflicting_pairs()
  {
    bddPair* p = bdd_newpair();
    bdd_setpair(p, 0, 1);
    bddPair* q = bdd_newpair();
    bdd_setpair(q, 0, 2);
    bdd_join_pairs(p, q);
  }

  TEST_F(bddop, the_default_handler_stops_on_unmergeable_pairs)
  {
    // The default handler prints this message and exits with status 1.
    EXPECT_EXIT(join_conflicting_pairs(), testing::ExitedWithCode(1),
                "BDD error: Unmergeable rewritings.");
  }

  TEST_F(bddop, operands_are_checked_like_the_package_does)
  {
    bddinthandler old = bdd_error_hook(record_error);
    // Operator codes 10 and -1 are out of range: each call returns bddfalse and reports BDD_OP
    // once.
    EXPECT_TRUE(bdd_apply_exist_outside(a, b, 10, a) == bddfalse);
    EXPECT_TRUE(bdd_apply_forall_outside(a, b, -1, a) == bddfalse);
    bdd_error_hook(old);
    EXPECT_EQ(reported, (std::vector<int>{BDD_OP, BDD_OP}));
  }

  TEST_F(bddop, reference_operations_check_their_node)
  {
    bddinthandler old = bdd_error_hook(record_error);
    // A fresh node nobody holds: its count is 0.
    BDD n = bdd_and(bdd_ithvar(0).id(), bdd_ithvar(5).id());
    EXPECT_EQ(bdd_unref_node(n), n);
    EXPECT_EQ(reported, std::vector<int>{BDD_BREAK});
    reported.clear();
    // A ref followed by an unref leaves the count balanced with no report.
    EXPECT_EQ(bdd_ref_node(n), n);
    EXPECT_EQ(bdd_unref_node(n), n);
    EXPECT_TRUE(reported.empty());
    // Constants have no count.
    EXPECT_EQ(bdd_ref_node(1), BDD_ILLBDD);
    EXPECT_EQ(bdd_unref_node(0), 0);
    // Outside the node table.
    EXPECT_EQ(bdd_ref_node(bdd_getallocnum() + 10), BDD_ILLBDD);
    bdd_error_hook(old);
    EXPECT_EQ(reported, (std::vector<int>{BDD_ILLBDD, BDD_ILLBDD}));
  }

  TEST(bddop_without_package, operations_report_a_stopped_package)
  {
    // Not in the fixture, so no package is running and the list must be cleared here.
    ASSERT_FALSE(bdd_isrunning());
    bddinthandler old = bdd_error_hook(record_error);
    reported.clear();
    bdd f = bddtrue;
    // Both BDD-valued operations return bddfalse and report BDD_RUNNING, while the ref and unref
    // calls return their argument and add no codes.
    EXPECT_TRUE(bdd_exist_outside(f, f) == bddfalse);
    EXPECT_TRUE(bdd_forced_prefix(f) == bddfalse);
    EXPECT_EQ(bdd_ref_node(7), 7);
    EXPECT_EQ(bdd_unref_node(7), 7);
    bdd_error_hook(old);
    EXPECT_EQ(reported, (std::vector<int>{BDD_RUNNING, BDD_RUNNING}));
  }
}
