#pragma once

#include "ltlast/visitor.hh"

namespace vesk::ltl
{
  class formula;

  // Rebuilds a formula through the factories; derived rewriters override
  // the handles of the nodes they change and rewrite_subformula for the
  // recursion.  The right operand of a binary node is rewritten before the
  // left one: creation order fixes serial numbers, hence operand orders.
  class clone_visitor : public visitor
  {
  public:
    ~clone_visitor() override = default;

    void handle(atomic_prop* node) override;
    void handle(constant* node) override;
    void handle(binop* node) override;
    void handle(unop* node) override;
    void handle(multop* node) override;
    void handle(atomic_clock_constraint* node) override;
    void handle(clock_reset* node) override;
    void handle(timed_next* node) override;
    void handle(tbinop* node) override;
    void handle(automatop* node) override;

    // One reference for the caller.
    virtual formula* rewrite_subformula(const formula* f);

    // The result of the last dispatch; its reference goes to the caller.
    formula* rewritten() const { return result_; }

  protected:
    formula* result_ = nullptr;
  };

  // f after share.
  formula* new_reference(const formula* f);
}
