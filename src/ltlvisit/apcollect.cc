#include "ltlvisit/apcollect.hh"

namespace vesk::ltl
{
  void
  atomic_prop_collector::after_children(atomic_prop* node)
  {
    set_->insert(node);
  }

  proposition_set*
  collect_atomic_props(const formula* f, proposition_set* s)
  {
    if (!s)
      s = new proposition_set;
    atomic_prop_collector v(s);
    // The walk changes nothing; the visitor interface is simply not const.
    const_cast<formula*>(f)->dispatch(v);
    return s;
  }
}
