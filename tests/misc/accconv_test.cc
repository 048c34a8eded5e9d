/*
 * Tests conversions between a negation cube, where every acceptance variable is negated, and the
 * set of minterms with exactly one variable true. It also tests marks_cube and as_single_minterm
 * of acc_set_converter, round trips through acc_complementer over every subset, and death tests
 * for malformed cubes. p, q and r are variables 0 to 2; a fourth variable is allocated but no bdd
 * here uses it.
 */
#include "misc/accconv.hh"

#include "misc/bddalloc.hh"
#include "support/death.hh"

#include <gtest/gtest.h>

#include <vector>

namespace
{
  struct allocated_vars
  {
    // Variables are taken in the constructor, so they exist before any bdd_ithvar call.
    explicit allocated_vars(int n) { alloc.take_vars(n); }
    vesk::bdd_allocator alloc;
  };

  // Three acceptance variables p, q, r in that order, and a proposition x
  // after them.
  class accconv : public testing::Test
  {
  protected:
    // Declared first because members are initialised in declaration order and the bdds below need
    // the variables.
    allocated_vars vars{4};
    bdd p = bdd_ithvar(0);
    bdd q = bdd_ithvar(1);
    bdd r = bdd_ithvar(2);
    bdd neg = (!p) & (!q) & (!r);
    bdd mp = p & !q & !r;
    bdd mq = (!p) & q & (!r);
    bdd mr = (!p) & (!q) & r;
  };

  TEST_F(accconv, minterms_and_neg_convert_both_ways)
  {
    EXPECT_TRUE(vesk::acc_minterms_from_neg(neg) == (mp | mq | mr));
    // true has no negated variable, so it gives no minterms; !q alone gives q.
    EXPECT_TRUE(vesk::acc_minterms_from_neg(bddtrue) == bddfalse);
    EXPECT_TRUE(vesk::acc_minterms_from_neg(!q) == q);
    EXPECT_TRUE(vesk::neg_acc_from_minterms(mp | mq | mr) == neg);
    EXPECT_TRUE(vesk::neg_acc_from_minterms(q) == !q);
    EXPECT_TRUE(vesk::neg_acc_from_minterms(bddfalse) == bddtrue);
  }

  TEST_F(accconv, marks_and_single_minterms)
  {
    vesk::acc_set_converter conv(neg);
    struct row
    {
      // For each set: the conjunction of the variables it marks, and the single minterm with those
      // variables true and the rest false. The empty set gives true and neg.
      bdd set, marks, minterm;
    };
    const std::vector<row> rows = {
      {mp | mr, p & r, p & !q & r},
      {bddfalse, bddtrue, neg},
      {mq, q, mq},
      {mp | mq | mr, p & q & r, p & q & r},
      {mp | mr, p & r, p & !q & r},  // again, from the caches
    };
    for (const row& x : rows)
      {
        EXPECT_TRUE(conv.marks_cube(x.set) == x.marks);
        EXPECT_TRUE(conv.as_single_minterm(x.set) == x.minterm);
      }
    // One cache never answers for the other operation.
    EXPECT_TRUE(conv.as_single_minterm(mp | mr) == (p & !q & r));
    EXPECT_TRUE(conv.marks_cube(mp | mr) == (p & r));
  }

  TEST_F(accconv, complement_marks_round_trip_on_every_set)
  {
    const bdd all = mp | mq | mr;
    const bdd minterms[] = {mp, mq, mr};
    const bdd marks[] = {p, q, r};
    vesk::acc_complementer comp(all);
    for (int subset = 0; subset < 8; ++subset)
      {
        // Bit i of subset adds minterm i to set; otherwise mark i goes into missing. For example,
        // subset 5 gives mp | mr, with missing equal to q.
        bdd set = bddfalse;
        bdd missing = bddtrue;
        for (int i = 0; i < 3; ++i)
          if (subset & (1 << i))
            set |= minterms[i];
          else
            missing &= marks[i];
        bdd cube = comp.complement_marks(set);
        EXPECT_TRUE(cube == missing) << "subset " << subset;
        EXPECT_TRUE(comp.set_from_complement_marks(cube) == set)
          << "subset " << subset;
      }
  }

  TEST_F(accconv, assertions_reject_malformed_negations)
  {
    EXPECT_DEATH(vesk::acc_minterms_from_neg(bddfalse),
                 vesk::test::failed_assertion("accconv.cc",
                                              "cur != bddfalse"));
    // Neither false nor (!p) & q is a conjunction of negated variables.
    EXPECT_DEATH(vesk::acc_minterms_from_neg((!p) & q),
                 vesk::test::failed_assertion("accconv.cc",
                                              "bdd_high(cur) != bddtrue"));
  }
}
