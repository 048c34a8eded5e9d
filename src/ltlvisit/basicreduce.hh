#pragma once

#include "ltlast/visitor.hh"

namespace vesk::ltl
{
  class formula;

  // One bottom-up pass of cheap equivalence-preserving rules: constant
  // absorption and merging of X, F, G, U, R, W and M under And and Or.
  // Expects no Xor, Implies or Equiv, F and G as unops and negations on
  // atoms only.
  class basic_reduce_visitor : public visitor
  {
  public:
    basic_reduce_visitor() = default;
    ~basic_reduce_visitor() override = default;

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
    formula* result_ = nullptr;
  };

  // f is G F a / F G a.
  bool is_GF(const formula* f);
  bool is_FG(const formula* f);

  // f keeps its reference; the result carries a new one.
  formula* apply_basic_reductions(const formula* f);
}
