/*
 * Implements lookup of named counters and the registration of each counter class's getters. Each
 * constructor registers getters bound to this object in statistic_getters, and get reads a counter
 * through that map. ec_statistics also keeps the deepest stack depth reached.
 */
#include "tgbaalgos/emptiness_stats.hh"

#include <cassert>

namespace vesk
{
  std::optional<unsigned>
  unsigned_statistics::get(const char* name) const
  {
    // The map orders names with strcmp, so any string with the same characters finds the entry,
    // not only the registered pointer.
    auto i = statistic_getters.find(name);
    if (i == statistic_getters.end())
      return std::nullopt;
    // Calls the stored getter, so the value is read at this moment.
    return i->second();
  }

  ec_statistics::ec_statistics()
  {
    register_statistic("states", this, &ec_statistics::states);
    register_statistic("transitions", this, &ec_statistics::transitions);
    register_statistic("max. depth", this, &ec_statistics::max_depth);
  }

  void
  ec_statistics::increase_depth(unsigned n)
  {
    depth_ += n;
    // The maximum is updated on every increase: depths 0, 3, 1, 2 leave max_depth_ at 3.
    if (max_depth_ < depth_)
      max_depth_ = depth_;
  }

  void
  ec_statistics::decrease_depth(unsigned n)
  {
    // depth_ is unsigned, so a decrease larger than the current depth is caught here.
    assert(depth_ >= n);
    depth_ -= n;
  }

  ars_statistics::ars_statistics()
  {
    register_statistic("(non unique) states for prefix",
                       this, &ars_statistics::prefix_states);
    register_statistic("(non unique) states for cycle",
                       this, &ars_statistics::cycle_states);
  }

  acss_statistics::acss_statistics()
  {
    // The getter is only called after construction, so it reaches the derived override of this
    // pure virtual member.
    register_statistic("search space states",
                       this, &acss_statistics::search_space_states);
  }
}
