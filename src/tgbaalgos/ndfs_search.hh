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
    // The initial state of a search whose stacks are empty, counted as
    // visited; it belongs to the caller.
    const state* visit_initial_state();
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

    // Puts the initial state on the blue stack as the search's first
    // state, after insert has coloured it in the search's heap.
    template <class Insert>
    void
    start_from_initial(Insert insert)
    {
      const state* s0 = visit_initial_state();
      insert(s0);
      push_item(st_blue, s0, bddfalse, bddfalse);
    }

    // The frame of check() for a search that resumes past the
    // counterexample it found: the state that closed the cycle leaves the
    // red stack (and the heap forgets it), the red search goes on from
    // what is left of its stack, then the blue one.  A first call starts
    // from the initial state.  True when a counterexample is on the
    // stacks.
    template <class Heap, class Insert, class Red, class Blue>
    bool
    resume_or_start(Heap& heap, Insert insert, Red red_dfs, Blue blue_dfs)
    {
      if (st_red.empty())
        {
          start_from_initial(insert);
          return blue_dfs();
        }
      heap.forget(st_red.front().s);
      pop_item(st_red);
      return (!st_red.empty() && red_dfs()) || blue_dfs();
    }

    // The frame of check() for a search that finds one counterexample at
    // the most: once it has found one, it finds nothing more.
    template <class Insert, class Blue>
    bool
    start_once(Insert insert, Blue blue_dfs)
    {
      if (!st_blue.empty())
        return false;
      start_from_initial(insert);
      return blue_dfs();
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
