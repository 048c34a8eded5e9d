#pragma once

#include "ltlast/visitor.hh"

namespace vesk::ltl
{
  class formula;

  // Pushes negations down to the atoms through the dual of each operator.
  // Each operand is rewritten by a fresh visitor carrying the polarity it
  // needs; a visitor's polarity never changes.
  class negative_normal_form_visitor : public visitor
  {
  public:
    explicit negative_normal_form_visitor(bool negated) : negated_(negated) {}
    ~negative_normal_form_visitor() override = default;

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

    // The result of the last dispatch; its reference goes to the caller.
    formula* result() const { return result_; }

  private:
    formula* leaf(formula* node);

    formula* result_ = nullptr;
    const bool negated_;
  };

  // The negative normal form of f, or of !f when negated is true.  f keeps
  // its reference; the result carries a new one.
  formula* to_negative_normal_form(const formula* f, bool negated);
}
