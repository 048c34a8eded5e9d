/*
 * Implements the stack and counting steps shared by the nested depth-first searches. Pushing an
 * entry creates its successor iterator and raises the depth, popping deletes that iterator and
 * lowers the depth, and taking a successor advances the iterator and counts one explored
 * transition. States themselves are never deleted here. The write functions print the statistics
 * those steps collect.
 */
#include "tgbaalgos/ndfs_search.hh"

#include "tgba/succiter.hh"
#include "tgba/tgba.hh"

#include <cassert>
#include <ostream>

namespace vesk
{
  ndfs_search::ndfs_search(const tgba* a, option_values o)
    : emptiness_check(a, std::move(o)), all_cond(a->all_acceptance_conditions())
  {
  }

  ndfs_search::successor
  ndfs_search::take_successor(stack_entry& e)
  {
    // The transition is read before to_next moves the iterator on, and the caller then owns the
    // destination.
    successor t{e.it->destination(), e.it->transition_condition(),
                e.it->transition_acceptance()};
    e.it->to_next();
    add_transition();
    return t;
  }

  void
  ndfs_search::push_item(stack_type& st, const state* s, const bdd& label,
                         const bdd& acc)
  {
    increase_depth();
    tgba_succ_iterator* it = automaton_->successors(s);
    it->to_first();
    // Entries go on the front, so front() is the top of the stack and rbegin() is its bottom.
    st.push_front({s, it, label, acc});
  }

  const state*
  ndfs_search::visit_initial_state()
  {
    assert(st_blue.empty() && st_red.empty());
    const state* s0 = automaton_->initial_state();
    add_state();
    return s0;
  }

  void
  ndfs_search::pop_item(stack_type& st)
  {
    decrease_depth();
    delete st.front().it;
    st.pop_front();
  }

  void
  ndfs_search::delete_iterators()
  {
    // Only the iterators are deleted, so any owned states must have been handed over first, as
    // forget_stacks does.
    for (stack_type* st: {&st_blue, &st_red})
      {
        for (stack_entry& e: *st)
          delete e.it;
        st->clear();
      }
  }

  std::ostream&
  ndfs_search::write_search_counts(std::ostream& os) const
  {
    os << states() << " distinct nodes visited" << std::endl;
    os << transitions() << " transitions explored" << std::endl;
    os << max_depth() << " nodes for the maximal stack depth" << std::endl;
    return os;
  }

  std::ostream&
  ndfs_search::write_counts_and_counterexample(std::ostream& os) const
  {
    write_search_counts(os);
    if (!st_red.empty())
      {
        assert(!st_blue.empty());
        // This is the number of steps accepting_run builds from the stacks. There is one for each
        // blue entry and one for each red entry except the top, which is the cycle's target,
        // already on the blue stack. For example, 3 blue and 2 red entries give 4.
        os << st_blue.size() + st_red.size() - 1
           << " nodes for the counter example" << std::endl;
      }
    return os;
  }
}
