#pragma once

#include "ltlast/atomic_prop.hh"
#include "ltlast/formula.hh"
#include "ltlvisit/postfix.hh"

#include <set>

namespace vesk::ltl
{
  // The propositions of a formula in creation order.  Plain pointers: they
  // stay valid while the formula they came from lives.
  using proposition_set = std::set<const atomic_prop*, formula_ptr_order>;

  class atomic_prop_collector : public postfix_visitor
  {
  public:
    explicit atomic_prop_collector(proposition_set* s) : set_(s) {}
    using postfix_visitor::after_children;
    void after_children(atomic_prop* node) override;

  private:
    proposition_set* set_;
  };

  // Inserts the propositions of f into s; a null s is allocated, and the
  // caller then owns it.
  proposition_set* collect_atomic_props(const formula* f,
                                        proposition_set* s = nullptr);
}
