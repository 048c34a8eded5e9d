#pragma once

#include "ltlast/formula.hh"
#include "ltlvisit/postfix.hh"

namespace vesk::ltl
{
  // Every node counts 1, but an n-ary And or Or counts n - 1: one per
  // connective between its operands.
  class length_visitor : public postfix_visitor
  {
  public:
    using postfix_visitor::handle;
    void handle(multop* node) override;
    void after_children_default(formula* node) override;
    int result() const { return count_; }

  private:
    int count_ = 0;
  };

  int formula_length(const formula* f);
}
