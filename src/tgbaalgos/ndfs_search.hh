#pragma once

#include "tgbaalgos/emptiness.hh"
#include "tgbaalgos/emptiness_stats.hh"
#include "tgbaalgos/ndfs_result.hh"

#include <bdd.h>

#include <iosfwd>

namespace vesk
{
  class state;
  class tgba;

  // What the nested depth-first searches share: their blue and red
  // stacks, which their run builders read, the pushes and pops that keep
  // the depth statistic, and the acceptance test of a transition.
  class ndfs_search : public emptiness_check, public ec_statistics
  {
  public:
    ndfs_search(const tgba* a, option_values o);

    stack_type st_blue;
    stack_type st_red;

  protected:
    // A transition taken from the iterator of a stack entry.
    struct successor
    {
      const state* s;
      bdd label;
      bdd acc;
    };

    // The transition under e's iterator, which then moves on; it counts
    // as explored.  The destination belongs to the caller.
    successor take_successor(stack_entry& e);

    // Puts s with its successor iterator, positioned on the first
    // successor, on top of st.
    void push_item(stack_type& st, const state* s, const bdd& label,
                   const bdd& acc);
    // Removes the top of st and deletes its iterator; the state stays.
    void pop_item(stack_type& st);
    // Deletes the iterators left on both stacks and empties them, without
    // touching the depth.
    void delete_iterators();
    // The same, after handing every state of the stacks to the heap's
    // forget (which gives back those the search owns).
    template <class Heap>
    void
    forget_stacks(Heap& heap)
    {
      for (stack_type* st: {&st_blue, &st_red})
        for (stack_entry& e: *st)
          heap.forget(e.s);
      delete_iterators();
    }

    // The acceptance set x holds y when every condition of y is in x.
    static bool holds(const bdd& x, const bdd& y) { return (x & y) == y; }

    // With no acceptance condition, every transition is accepting.
    bool accepting(const bdd& acc) const { return acc == all_cond; }

    // The "distinct nodes visited", "transitions explored" and "nodes for
    // the maximal stack depth" lines.
    std::ostream& write_search_counts(std::ostream& os) const;
    // The same, then, when a counterexample is held on the stacks, the
    // number of its steps.
    std::ostream& write_counts_and_counterexample(std::ostream& os) const;

    bdd all_cond;
  };
}
