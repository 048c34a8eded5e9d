#pragma once

#include "ltlast/visitor.hh"

namespace vesk::ltl
{
  class formula;

  // Option bits of reduce_to_fixpoint; they combine freely.
  inline constexpr unsigned opt_basic_rules = 1;
  inline constexpr unsigned opt_syntactic_implication = 2;
  inline constexpr unsigned opt_eventual_universal = 4;
  inline constexpr unsigned opt_containment = 8;
  inline constexpr unsigned opt_containment_stronger = 16;

  // Rules based on syntactic implication (opt_syntactic_implication) and on
  // eventual and universal formulas (opt_eventual_universal).  Every
  // operand is first brought to its own fixpoint.
  class reduce_visitor : public visitor
  {
  public:
    explicit reduce_visitor(unsigned options) : options_(options) {}
    ~reduce_visitor() override = default;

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
    const unsigned options_;
  };

  // Classifies a formula as eventual (holds once it holds on some suffix)
  // and universal (holds on every suffix once it holds).
  class eventual_universal_visitor : public const_visitor
  {
  public:
    static constexpr unsigned eventual_flag = 1;
    static constexpr unsigned universal_flag = 2;

    eventual_universal_visitor() = default;
    ~eventual_universal_visitor() override = default;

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

    bool eventual() const { return flags_ & eventual_flag; }
    bool universal() const { return flags_ & universal_flag; }

  private:
    void set(bool eventual, bool universal);

    unsigned flags_ = 0;
  };

  bool is_eventual(const formula* f);
  bool is_universal(const formula* f);

  // Runs the chosen passes until the formula stops changing.  f keeps its
  // reference; the result carries a new one.  Null gives null.
  formula* reduce_to_fixpoint(const formula* f, unsigned options);
}
