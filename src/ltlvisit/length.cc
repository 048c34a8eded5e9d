/*
 * Counts a formula's symbols: each node adds one after its operands, but an n-ary node adds n - 1
 * instead.
 */
#include "ltlvisit/length.hh"

#include "ltlast/multop.hh"

namespace vesk::ltl
{
  void
  length_visitor::handle(multop* node)
  {
    unsigned n = node->operand_count();
    for (unsigned i = 0; i < n; ++i)
      node->operand(i)->dispatch(*this);
    count_ += n - 1;
  }

  void
  length_visitor::after_children_default(formula*)
  {
    ++count_;
  }

  int
  formula_length(const formula* f)
  {
    length_visitor v;
    const_cast<formula*>(f)->dispatch(v);
    return v.result();
  }
}
