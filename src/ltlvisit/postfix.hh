#pragma once

#include "ltlast/visitor.hh"

namespace vesk::ltl
{
  class formula;

  // Walks a formula depth first (the tree, not the shared graph) and calls
  // the hook of each node after its operands have been walked.
  class postfix_visitor : public visitor
  {
  public:
    ~postfix_visitor() override = default;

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

    virtual void after_children(atomic_prop* node);
    virtual void after_children(atomic_clock_constraint* node);
    virtual void after_children(clock_reset* node);
    virtual void after_children(timed_next* node);
    virtual void after_children(tbinop* node);
    virtual void after_children(unop* node);
    virtual void after_children(binop* node);
    virtual void after_children(multop* node);
    virtual void after_children(automatop* node);
    virtual void after_children(constant* node);

    virtual void after_children_default(formula* node);
  };
}
