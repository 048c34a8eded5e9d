/*
 * Interns timed next nodes in a table keyed by operand address, so each operand has at most one
 * timed next over it. The destructor removes the entry and then releases the operand.
 */
#include "ltlast/timed_next.hh"

#include "ltlast/live_dump.hh"
#include "ltlast/visitor.hh"

#include <map>
#include <ostream>

namespace vesk::ltl
{
  namespace
  {
    using table = std::map<const formula*, timed_next*>;

    table&
    instances_table()
    {
      static table instances;
      return instances;
    }
  }

  timed_next::~timed_next()
  {
    table& instances = instances_table();
    auto i = instances.find(child_);
    assert(i != instances.end());
    instances.erase(i);
    child_->release();
  }

  formula*
  timed_next::intern(formula* child)
  {
    table& instances = instances_table();
    auto i = instances.find(child);
    // On a hit the caller's reference to the operand is released, since the existing node already
    // holds its own, and that node gets one more reference.
    if (i != instances.end())
      {
        child->release();
        return i->second->share();
      }
    timed_next* node = new timed_next(child);
    instances.emplace(child, node);
    return node->share();
  }

  void
  timed_next::dispatch(visitor& v)
  {
    v.handle(this);
  }

  void
  timed_next::dispatch(const_visitor& v) const
  {
    v.handle(this);
  }

  std::string
  timed_next::debug_text() const
  {
    return "timed_next(" + child_->debug_text() + ")";
  }

  std::size_t
  timed_next::live_count()
  {
    return instances_table().size();
  }

  std::ostream&
  timed_next::print_live_nodes(std::ostream& os)
  {
    return dump_live_nodes(os, instances_table(), debug_text_of);
  }
}
