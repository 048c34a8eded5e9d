#pragma once

#include "ltlast/visitor.hh"

namespace vesk::ltl
{
  class formula;

  // Decides whether the visited node implies the target formula.
  class inf_left_recurse_visitor : public const_visitor
  {
  public:
    explicit inf_left_recurse_visitor(const formula* target)
      : target_(target)
    {
    }
    ~inf_left_recurse_visitor() override = default;

    void handle(const atomic_prop* node) override;
    void handle(const constant* node) override;
    void handle(const binop* node) override;
    void handle(const unop* node) override;
    void handle(const multop* node) override;
    void handle(const atomic_clock_constraint* node) override;
    void handle(const clock_reset* node) override;
    void handle(const timed_next* node) override;
    void handle(const tbinop* node) override;
    void handle(const automatop* node) override;

    bool result() const { return result_; }

  private:
    // The result for a node that cannot be taken apart.
    void leaf(const formula* node);
    // F a and G a, through true U a and false R a.
    void eventually_or_always(const formula* a, bool eventually);

    bool result_ = false;
    const formula* const target_;
  };

  // Decides whether the source formula implies the visited node.
  class inf_right_recurse_visitor : public const_visitor
  {
  public:
    explicit inf_right_recurse_visitor(const formula* source)
      : source_(source)
    {
    }
    ~inf_right_recurse_visitor() override = default;

    void handle(const atomic_prop* node) override;
    void handle(const constant* node) override;
    void handle(const binop* node) override;
    void handle(const unop* node) override;
    void handle(const multop* node) override;
    void handle(const atomic_clock_constraint* node) override;
    void handle(const clock_reset* node) override;
    void handle(const timed_next* node) override;
    void handle(const tbinop* node) override;
    void handle(const automatop* node) override;

    bool result() const { return result_; }

  private:
    bool result_ = false;
    const formula* const source_;
  };

  // Sound but incomplete: true only when f implies g by their shapes.
  // Expects formulas without Xor, Implies and Equiv, negations on atoms.
  bool syntactically_implies(const formula* f, const formula* g);

  // Whether !f implies g (negate_right false) or f implies !g
  // (negate_right true), after bringing both sides to the shape above.
  bool syntactically_implies_negated(const formula* f, const formula* g,
                                     bool negate_right);
}
