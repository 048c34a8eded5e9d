/*
 * Keeps free integer intervals sorted by start in a std::list, so that iterators to other
 * intervals survive erasing and inserting. take_run picks the best-fitting interval and removes
 * the block from its front through cut_from, falling back to the subclass's obtain_fresh. add_free
 * merges a range into every interval it overlaps or touches. remove_range cuts the overlapping
 * part out of each interval.
 */
#include "misc/freelist.hh"

#include <algorithm>
#include <cassert>
#include <ostream>

namespace vesk
{
  int
  free_list::take_run(int n)
  {
    auto best = intervals_.end();
    for (auto i = intervals_.begin(); i != intervals_.end(); ++i)
      {
        // The scan stops at the first exact fit. Among longer intervals, the strict < keeps the
        // earliest: with (0,5), (10,3), (20,3) and n = 2, it picks (10,3), leaving (12,1).
        if (i->second == n)
          {
            best = i;
            break;
          }
        if (i->second > n
            && (best == intervals_.end() || i->second < best->second))
          best = i;
      }
    if (best == intervals_.end())
      return obtain_fresh(n);
    int result = best->first;
    cut_from(best, result, n);
    return result;
  }

  void
  free_list::add_free(int base, int n)
  {
    // An empty range would become an interval of length 0.
    if (n <= 0)
      return;
    const int a = base;
    const int e = base + n;
    auto i = intervals_.begin();
    for (; i != intervals_.end(); ++i)
      {
        // An interval starting after e leaves a gap, so the range is inserted before it. One
        // starting exactly at e touches and is merged.
        if (i->first > e)
          break;
        const int t = i->first + i->second;
        if (t < a)
          continue;
        // [a, e) overlaps or touches [s, t).
        const int s = i->first;
        if (a >= s && e <= t)
          return;
        int start = std::min(a, s);
        int end = std::max(e, t);
        auto next = std::next(i);
        // Later intervals that start at or before the new end are absorbed. With (0,2), (5,2) and
        // add_free(2, 3), the first interval grows to end 5, then absorbs (5,2), giving (0,7).
        while (next != intervals_.end() && next->first <= end)
          {
            end = std::max(end, next->first + next->second);
            next = intervals_.erase(next);
          }
        i->first = start;
        i->second = end - start;
        return;
      }
    intervals_.insert(i, interval(a, n));
  }

  void
  free_list::remove_range(int base, int n)
  {
    // An empty range would split the interval around base in two touching
    // pieces.
    if (n <= 0)
      return;
    const int end = base + n;
    auto i = intervals_.begin();
    while (i != intervals_.end() && i->first < end)
      {
        const int s = i->first;
        const int t = s + i->second;
        // cut_from may erase or split the interval: step first.
        auto current = i++;
        // Intervals ending before base lie wholly outside the range and are skipped.
        if (t >= base)
          {
            const int from = std::max(base, s);
            const int to = std::min(t, end);
            cut_from(current, from, to - from);
          }
      }
  }

  void
  free_list::cut_from(interval_list::iterator i, int base, int n)
  {
    const int s = i->first;
    const int len = i->second;
    // A cut at the front shrinks the interval from the start and erases it when emptied. A cut at
    // the end shortens it. A cut in the middle splits it: cutting (13,2) out of (10,10) leaves
    // (10,3) inserted before (15,5).
    if (base == s)
      {
        i->first += n;
        i->second -= n;
        assert(i->second >= 0);
        if (i->second == 0)
          intervals_.erase(i);
      }
    else if (base + n == s + len)
      {
        i->second -= n;
        assert(i->second > 0);
      }
    else
      {
        const int n1 = base - s;
        const int n2 = s + len - base - n;
        assert(n1 > 0);
        assert(n2 > 0);
        i->first = base + n;
        i->second = n2;
        intervals_.insert(i, interval(s, n1));
      }
  }

  std::ostream&
  free_list::print_intervals(std::ostream& os) const
  {
    for (const interval& i : intervals_)
      os << "  (" << i.first << ", " << i.second << ')';
    return os;
  }

  int
  free_list::count_free() const
  {
    // Total count of free numbers, summed over the interval lengths.
    int total = 0;
    for (const interval& i : intervals_)
      total += i.second;
    return total;
  }
}
