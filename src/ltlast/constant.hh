/*
 * Declares the constant formulas, 0 for false and 1 for true, which can be reached only through
 * the two factories.
 */
#pragma once

#include "ltlast/formula.hh"

namespace vesk::ltl
{
  // The two constants: singletons made on first use, never counted.
  class constant final : public formula
  {
  public:
    static formula* false_node();
    static formula* true_node();

    void dispatch(visitor& v) override;
    void dispatch(const_visitor& v) const override;
    std::string debug_text() const override;

    int value() const { return value_; }
    const char* value_text() const;

  private:
    // The constructor is private, so false_node and true_node hold the only two instances.
    explicit constant(int value) : value_(value) {}
    ~constant() override = default;

    const int value_;
  };
}
