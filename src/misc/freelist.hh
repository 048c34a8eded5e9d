#pragma once

#include <iosfwd>
#include <list>
#include <utility>

namespace vesk
{
  // A sorted list of free integer intervals with best-fit allocation.
  // Intervals are disjoint, non-empty and never touch: freeing a range
  // merges it with everything it overlaps or touches.
  class free_list
  {
  public:
    // (start, length)
    using interval = std::pair<int, int>;
    using interval_list = std::list<interval>;

    free_list() = default;
    free_list(const free_list&) = default;
    free_list& operator=(const free_list&) = default;
    virtual ~free_list() = default;

    // First number of a block of n consecutive free numbers, removed from
    // the list.  An exact fit wins at once; otherwise the shortest longer
    // interval (the lowest of equally short ones).  When nothing is long
    // enough the block comes from obtain_fresh.
    int take_run(int n);
    // Marks [base, base+n) free.
    void add_free(int base, int n);
    // Marks [base, base+n) not free, whatever intervals it touches.
    void remove_range(int base, int n);

    // Writes "  (start, length)" for every interval, no line end.
    std::ostream& print_intervals(std::ostream& os) const;
    int count_free() const;

    const interval_list& intervals() const { return intervals_; }

  protected:
    // Supplies n consecutive numbers when no interval can.
    virtual int obtain_fresh(int n) = 0;
    // Removes [base, base+n), which lies inside the interval at i.
    void cut_from(interval_list::iterator i, int base, int n);

    interval_list intervals_;
  };
}
