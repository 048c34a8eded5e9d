#include "misc/bddalloc.hh"

#include <bdd.h>
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

// Every case runs in a process of its own: the package starts fresh.

namespace
{
  using vesk::bdd_allocator;

  std::string
  intervals_of(const bdd_allocator& a)
  {
    std::ostringstream os;
    a.print_intervals(os);
    return os.str();
  }

  TEST(bdd_allocator, starts_the_package_with_two_free_variables)
  {
    ASSERT_FALSE(bdd_isrunning());
    bdd_allocator a;
    EXPECT_TRUE(bdd_isrunning());
    EXPECT_EQ(bdd_varnum(), 2);
    EXPECT_EQ(intervals_of(a), "  (0, 2)");
  }

  TEST(bdd_allocator, hands_out_numbers_in_request_order)
  {
    bdd_allocator a;
    std::vector<int> got;
    for (int n : {1, 1, 1, 2})
      got.push_back(a.take_vars(n));
    EXPECT_EQ(got, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(bdd_varnum(), 5);
    EXPECT_EQ(a.var_total(), 5);
    EXPECT_EQ(intervals_of(a), "");
  }

  TEST(bdd_allocator, extends_the_free_tail_by_what_is_missing_only)
  {
    bdd_allocator a;
    EXPECT_EQ(a.take_vars(3), 0);
    EXPECT_EQ(bdd_varnum(), 3);
  }

  TEST(bdd_allocator, reuses_given_back_numbers_before_growing)
  {
    bdd_allocator a;
    for (int i = 0; i < 6; ++i)
      a.take_vars(1);
    a.give_back_vars(1, 1);
    a.give_back_vars(3, 2);
    EXPECT_EQ(intervals_of(a), "  (1, 1)  (3, 2)");
    EXPECT_EQ(a.take_vars(2), 3);
    EXPECT_EQ(a.take_vars(1), 1);
    EXPECT_EQ(a.take_vars(1), 6);
    EXPECT_EQ(bdd_varnum(), 7);
  }

  TEST(bdd_allocator, a_hole_before_the_end_is_skipped_for_a_larger_request)
  {
    bdd_allocator a;
    for (int i = 0; i < 4; ++i)
      a.take_vars(1);
    a.give_back_vars(1, 1);
    // The free interval does not end the variable space: the block is new.
    EXPECT_EQ(a.take_vars(2), 4);
    EXPECT_EQ(bdd_varnum(), 6);
    EXPECT_EQ(intervals_of(a), "  (1, 1)");
  }

  TEST(bdd_allocator, counts_variables_added_by_others_against_a_request)
  {
    bdd_allocator a;
    EXPECT_EQ(a.take_vars(2), 0);
    bdd_allocator b;
    // b sees 0 and 1 as free too, and grows the package by 4.
    EXPECT_EQ(b.take_vars(6), 0);
    EXPECT_EQ(bdd_varnum(), 6);
    // a needs 3 fresh numbers: the 4 made meanwhile cover them.
    EXPECT_EQ(a.take_vars(3), 2);
    EXPECT_EQ(bdd_varnum(), 6);
    EXPECT_EQ(a.var_total(), 6);
  }

  TEST(bdd_allocator, a_free_tail_is_extended_after_others_grew)
  {
    bdd_allocator a;
    a.take_vars(1);  // a's list: (1, 1)
    bdd_allocator b;
    b.take_vars(2);
    b.take_vars(1);  // the package now has 3 variables
    // a's tail (1, 1) ends at its own total; a needs 3 from 1 on.
    EXPECT_EQ(a.take_vars(3), 1);
    EXPECT_EQ(bdd_varnum(), 4);
  }

  TEST(bdd_allocator, keeps_a_package_started_elsewhere_as_it_is)
  {
    bdd_init(1000, 100);
    bdd_setvarnum(7);
    bdd_allocator a;
    EXPECT_EQ(bdd_varnum(), 7);
    EXPECT_EQ(intervals_of(a), "  (0, 7)");
    EXPECT_EQ(a.take_vars(1), 0);
  }

  TEST(bdd_allocator, starts_the_package_only_once)
  {
    {
      bdd_allocator a;
      a.take_vars(5);
    }
    bdd_allocator b;
    EXPECT_EQ(bdd_varnum(), 5);
    EXPECT_EQ(intervals_of(b), "  (0, 5)");
  }

  TEST(bdd_allocator, collections_print_nothing)
  {
    bdd_allocator a;
    a.take_vars(20);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    for (int round = 0; round < 3; ++round)
      {
        // Build and drop enough nodes to force a collection.
        for (int i = 0; i < 200000; ++i)
          {
            bdd f = bdd_ithvar(i % 20) & bdd_ithvar((i * 7 + 3) % 20);
            f |= bdd_ithvar((i * 13 + 5) % 20) ^ bdd_ithvar((i / 20) % 20);
          }
        bdd_gbc();
      }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
}
