/*
 * Interns clock-reset atoms in a static table keyed by clock number. intern creates the node for a
 * clock on the first request and shares it afterwards, and the destructor removes the entry when
 * the last reference goes.
 */
#include "ltlast/clock_reset.hh"

#include "ltlast/tbinop.hh"
#include "ltlast/live_dump.hh"
#include "ltlast/visitor.hh"

#include <map>
#include <ostream>

namespace vesk::ltl
{
  namespace
  {
    using table = std::map<int, clock_reset*>;

    table&
    instances_table()
    {
      static table instances;
      return instances;
    }
  }

  // The clock's label is computed once here, so debug_text and clock_label reuse it.
  clock_reset::clock_reset(int clock)
    : clock_(clock), clock_label_(clock_label_of(clock))
  {
  }

  clock_reset::~clock_reset()
  {
    table& instances = instances_table();
    auto i = instances.find(clock_);
    assert(i != instances.end());
    instances.erase(i);
  }

  formula*
  clock_reset::intern(int clock)
  {
    // Clock numbers range from 0 to clock_count - 1.
    assert(clock >= 0 && clock < clock_count);
    table& instances = instances_table();
    auto i = instances.find(clock);
    if (i == instances.end())
      i = instances.emplace(clock, new clock_reset(clock)).first;
    return i->second->share();
  }

  void
  clock_reset::dispatch(visitor& v)
  {
    v.handle(this);
  }

  void
  clock_reset::dispatch(const_visitor& v) const
  {
    v.handle(this);
  }

  std::string
  clock_reset::debug_text() const
  {
    return "Reset(" + clock_label_ + ")";
  }

  std::size_t
  clock_reset::live_count()
  {
    return instances_table().size();
  }

  std::ostream&
  clock_reset::print_live_nodes(std::ostream& os)
  {
    return dump_live_nodes(os, instances_table(),
                           [](const auto& k, const formula*) {
                             // Entries are listed by clock number, for example reset(3).
                             return "reset(" + std::to_string(k) + ")";
                           });
  }
}
