/*
 * Gathers clock numbers bottom-up: collect_clock_indices runs a clock_int_collector over the
 * formula, whose postfix hooks add each constraint's clock and, for a timed next, the clock its
 * tbinop operand allocates.
 */
#include "ltlvisit/clockcollect.hh"

#include "ltlast/atomic_clock_constraint.hh"
#include "ltlast/tbinop.hh"
#include "ltlast/timed_next.hh"

namespace vesk::ltl
{
  void
  clock_int_collector::after_children(atomic_clock_constraint* node)
  {
    set_->insert(node->clock());
  }

  void
  clock_int_collector::after_children(timed_next* node)
  {
    tbinop* op = dynamic_cast<tbinop*>(node->operand());
    assert(op);
    set_->insert(op->allocate_clock());
  }

  clock_index_set*
  collect_clock_indices(const formula* f, clock_index_set* s)
  {
    if (!s)
      s = new clock_index_set;
    clock_int_collector v(s);
    const_cast<formula*>(f)->dispatch(v);
    return s;
  }
}
