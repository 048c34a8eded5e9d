/*
 * Declares the interned unary node, which reports how many instances are live and can print them.
 */
#pragma once

#include "ltlast/refformula.hh"

#include <cstddef>
#include <iosfwd>

namespace vesk::ltl
{
  class unop final : public ref_formula
  {
  public:
    enum operation_kind { Not, X, F, G, Finish };

    // Takes over the reference of the operand.
    static formula* intern(operation_kind op, formula* child);

    void dispatch(visitor& v) override;
    void dispatch(const_visitor& v) const override;
    std::string debug_text() const override;

    operation_kind operation() const { return op_; }
    const char* operation_label() const;
    const formula* operand() const { return child_; }
    formula* operand() { return child_; }

    static std::size_t live_count();
    static std::ostream& print_live_nodes(std::ostream& os);

  private:
    // The constructor and destructor are private, so nodes are built through intern and never
    // deleted directly by callers.
    unop(operation_kind op, formula* child) : op_(op), child_(child) {}
    ~unop() override;

    const operation_kind op_;
    formula* const child_;
  };
}
