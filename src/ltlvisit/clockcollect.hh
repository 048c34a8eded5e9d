#pragma once

#include "ltlast/formula.hh"
#include "ltlvisit/postfix.hh"

#include <set>

namespace vesk::ltl
{
  using clock_index_set = std::set<int>;

  // Clock numbers of the clock constraints and timed nexts of a formula.
  // A timed next whose operator has no clock yet gets one here.
  class clock_int_collector : public postfix_visitor
  {
  public:
    explicit clock_int_collector(clock_index_set* s) : set_(s) {}
    using postfix_visitor::after_children;
    void after_children(atomic_clock_constraint* node) override;
    void after_children(timed_next* node) override;

  private:
    clock_index_set* set_;
  };

  // Inserts the clocks of f into s; a null s is allocated, and the caller
  // then owns it.
  clock_index_set* collect_clock_indices(const formula* f,
                                         clock_index_set* s = nullptr);
}
