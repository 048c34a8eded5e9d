/*
 * Declares the interned binary-operator node, one per operation and ordered operand pair, built
 * only through intern and destroyed through its reference count.
 */
#pragma once

#include "ltlast/refformula.hh"

#include <cstddef>
#include <iosfwd>

namespace vesk::ltl
{
  class binop final : public ref_formula
  {
  public:
    // Of these, only Xor and Equiv have their operands reordered by intern.
    enum operation_kind { Xor, Implies, Equiv, U, R, W, M };

    // Takes over both operand references.  Xor and Equiv are symmetric:
    // their operands are stored older node (lower serial number) first.
    static formula* intern(operation_kind op, formula* first, formula* second);

    void dispatch(visitor& v) override;
    void dispatch(const_visitor& v) const override;
    std::string debug_text() const override;

    operation_kind operation() const { return op_; }
    const char* operation_label() const;
    // For Xor and Equiv, the left operand is the older node, not necessarily the first argument
    // given to intern.
    const formula* left_operand() const { return first_; }
    formula* left_operand() { return first_; }
    const formula* right_operand() const { return second_; }
    formula* right_operand() { return second_; }

    static std::size_t live_count();
    static std::ostream& print_live_nodes(std::ostream& os);

  private:
    binop(operation_kind op, formula* first, formula* second)
      : op_(op), first_(first), second_(second)
    {
    }
    ~binop() override;

    const operation_kind op_;
    formula* const first_;
    formula* const second_;
  };
}
