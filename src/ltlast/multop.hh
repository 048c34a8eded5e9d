#pragma once

#include "ltlast/refformula.hh"

#include <cstddef>
#include <iosfwd>
#include <vector>

namespace vesk::ltl
{
  // An n-ary And or Or: at least two operands, in creation order, without
  // duplicates, none of them a multop of the same operation.
  class multop final : public ref_formula
  {
  public:
    enum operation_kind { Or, And };
    using vec = std::vector<formula*>;

    // Takes over the vector (allocated by the caller with new) and the
    // references it holds.
    static formula* intern(operation_kind op, vec* v);
    static formula* intern(operation_kind op, formula* first, formula* second);

    void dispatch(visitor& v) override;
    void dispatch(const_visitor& v) const override;
    std::string debug_text() const override;

    operation_kind operation() const { return op_; }
    const char* operation_label() const;
    unsigned operand_count() const { return children_->size(); }
    const formula* operand(unsigned n) const { return (*children_)[n]; }
    formula* operand(unsigned n) { return (*children_)[n]; }

    static std::size_t live_count();
    static std::ostream& print_live_nodes(std::ostream& os);

  private:
    multop(operation_kind op, vec* v) : op_(op), children_(v) {}
    ~multop() override;

    const operation_kind op_;
    vec* const children_;
  };
}
