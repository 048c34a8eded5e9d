/*
 * Tests free_list, which keeps sorted, non-touching (start, length) intervals of free numbers.
 * test_list seeds intervals through add_free, exposes intervals_ and cut_from, and overrides
 * obtain_fresh to log each request and return 1000. take_run uses an exact fit if one exists,
 * otherwise the first of the shortest longer intervals, and takes numbers from its start; when
 * nothing is long enough it calls obtain_fresh and leaves the list alone. add_free merges what the
 * new range overlaps or touches, and remove_range cuts it out of every interval it meets.
 */
#include "misc/freelist.hh"
#include "support/death.hh"

#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <vector>

namespace
{
  using vesk::free_list;
  using interval_vec = std::vector<free_list::interval>;

  // A list whose fresh numbers come from 1000 up, so that they are easy to
  // tell from reused ones.
  class test_list : public free_list
  {
  public:
    // Seeding goes through add_free, so overlapping or touching seeds are merged as usual.
    test_list(std::initializer_list<interval> free)
    {
      for (const interval& i : free)
        add_free(i.first, i.second);
    }

    interval_vec
    contents() const
    {
      return interval_vec(intervals_.begin(), intervals_.end());
    }

    void
    cut_first(int base, int n)
    {
      cut_from(intervals_.begin(), base, n);
    }

    std::vector<int> fresh_requests;

  protected:
    int
    obtain_fresh(int n) override
    {
      fresh_requests.push_back(n);
      // Always 1000, whatever n is, so fresh numbers are easy to tell apart.
      return 1000;
    }
  };

  TEST(free_list, take_run_prefers_exact_fit_then_shortest_longer_interval)
  {
    test_list l{{2, 3}, {10, 1}, {20, 3}};
    // Trace: (10, 1) is an exact fit for 1 and disappears; for 2 there is no exact fit, (2, 3) and
    // (20, 3) tie, the first wins, and (4, 1) remains.
    EXPECT_EQ(l.take_run(1), 10);
    EXPECT_EQ(l.take_run(2), 2);
    EXPECT_EQ(l.contents(), (interval_vec{{4, 1}, {20, 3}}));
    EXPECT_TRUE(l.fresh_requests.empty());
  }

  TEST(free_list, take_run_first_of_equally_short_and_exact_fit_anywhere)
  {
    test_list l{{0, 4}, {10, 3}, {20, 3}, {30, 2}};
    EXPECT_EQ(l.take_run(1), 30);  // shortest longer: (30, 2)
    EXPECT_EQ(l.take_run(2), 10);  // (10, 3) before (20, 3)
    EXPECT_EQ(l.take_run(3), 20);  // exact fit beats the earlier (0, 4)
    EXPECT_EQ(l.contents(), (interval_vec{{0, 4}, {12, 1}, {31, 1}}));
  }

  TEST(free_list, take_run_asks_for_fresh_numbers_when_nothing_is_long_enough)
  {
    test_list l{{0, 2}, {5, 1}};
    // Nothing holds three numbers, so obtain_fresh(3) is called and the intervals stay as they
    // were.
    EXPECT_EQ(l.take_run(3), 1000);
    EXPECT_EQ(l.fresh_requests, std::vector<int>{3});
    EXPECT_EQ(l.contents(), (interval_vec{{0, 2}, {5, 1}}));

    test_list empty{};
    EXPECT_EQ(empty.take_run(1), 1000);
  }

  struct add_case
  {
    interval_vec before;
    free_list::interval added;
    interval_vec after;
  };

  TEST(free_list, add_free_merges_what_it_overlaps_or_touches)
  {
    const std::vector<add_case> cases = {
      // bridging two neighbours
      {{{3, 2}, {7, 1}}, {5, 2}, {{3, 5}}},
      // inside an interval: no change
      {{{3, 5}}, {4, 2}, {{3, 5}}},
      // touching the end only, touching the start only
      {{{3, 2}}, {5, 1}, {{3, 3}}},
      {{{3, 2}}, {1, 2}, {{1, 4}}},
      // apart: inserted at its place
      {{{3, 2}, {10, 1}}, {6, 2}, {{3, 2}, {6, 2}, {10, 1}}},
      {{{3, 2}}, {0, 1}, {{0, 1}, {3, 2}}},
      {{{3, 2}}, {8, 1}, {{3, 2}, {8, 1}}},
      // swallowing several interval_vec and extending past the last
      {{{1, 1}, {3, 1}, {5, 1}, {9, 1}}, {0, 7}, {{0, 7}, {9, 1}}},
      {{{1, 1}, {3, 1}, {5, 1}}, {2, 10}, {{1, 11}}},
      // overlapping the start of an interval
      {{{4, 4}}, {2, 4}, {{2, 6}}},
    };
    for (const add_case& c : cases)
      {
        test_list l{};
        for (const auto& i : c.before)
          l.add_free(i.first, i.second);
        // Checks the seed list first, so a seeding merge cannot be mistaken for a merge done by
        // the added range.
        ASSERT_EQ(l.contents(), c.before);
        l.add_free(c.added.first, c.added.second);
        EXPECT_EQ(l.contents(), c.after)
          << "adding (" << c.added.first << ", " << c.added.second << ")";
      }
  }

  TEST(free_list, remove_range_cuts_every_interval_it_meets)
  {
    // Removing 4..6 from 2..4 and 6..9 leaves 2..3 and 7..9.
    const std::vector<add_case> cases = {
      {{{2, 3}, {6, 4}}, {4, 3}, {{2, 2}, {7, 3}}},
      // a hole in the middle
      {{{0, 10}}, {3, 2}, {{0, 3}, {5, 5}}},
      // a whole interval and more
      {{{2, 2}, {6, 1}, {9, 2}}, {1, 7}, {{9, 2}}},
      // an interval that merely ends at base, one that starts at the end
      {{{0, 3}, {5, 2}}, {3, 2}, {{0, 3}, {5, 2}}},
      // nothing free there
      {{{0, 1}}, {4, 2}, {{0, 1}}},
    };
    for (const add_case& c : cases)
      {
        test_list l{};
        for (const auto& i : c.before)
          l.add_free(i.first, i.second);
        l.remove_range(c.added.first, c.added.second);
        EXPECT_EQ(l.contents(), c.after)
          << "removing (" << c.added.first << ", " << c.added.second << ")";
      }
  }

  TEST(free_list, empty_ranges_change_nothing)
  {
    test_list l{{0, 4}, {8, 2}};
    l.add_free(6, 0);
    l.remove_range(2, 0);
    EXPECT_EQ(l.contents(), (interval_vec{{0, 4}, {8, 2}}));
  }

  TEST(free_list, print_intervals_writes_groups_without_line_end)
  {
    test_list l{{0, 2}, {5, 1}};
    std::ostringstream os;
    l.print_intervals(os);
    // Each interval is written as two spaces and "(start, len)"; count_free sums the lengths, 2 +
    // 1 = 3.
    EXPECT_EQ(os.str(), "  (0, 2)  (5, 1)");
    EXPECT_EQ(l.count_free(), 3);
  }

  TEST(free_list, copies_are_independent)
  {
    test_list l{{0, 4}};
    // Copying a test_list copies its intervals, so taking from the copy leaves l alone.
    test_list copy = l;
    copy.take_run(4);
    EXPECT_EQ(l.contents(), (interval_vec{{0, 4}}));
    EXPECT_TRUE(copy.contents().empty());
  }

  // Cuts [base, base+n) out of the single interval (start, len).
  void
  cut_single(int start, int len, int base, int n)
  {
    test_list l{{start, len}};
    l.cut_first(base, n);
  }

  TEST(free_list_death, cut_from_guards_its_interval)
  {
    // Cutting 7 numbers from an interval of length 5 trips one assertion; a base before the start
    // or a cut past the end each trip another.
    EXPECT_DEATH(cut_single(0, 5, 0, 7),
                 vesk::test::failed_assertion("freelist.cc",
                                              "i->second >= 0"));
    EXPECT_DEATH(cut_single(0, 5, -2, 7),
                 vesk::test::failed_assertion("freelist.cc", "i->second > 0"));
    EXPECT_DEATH(cut_single(0, 5, 2, 5),
                 vesk::test::failed_assertion("freelist.cc", "n2 > 0"));
    EXPECT_DEATH(cut_single(2, 5, 1, 1),
                 vesk::test::failed_assertion("freelist.cc", "n1 > 0"));
  }
}
