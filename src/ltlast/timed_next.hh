#pragma once

#include "ltlast/refformula.hh"

#include <cstddef>
#include <iosfwd>

namespace vesk::ltl
{
  // A timed next; its operand is a timed operator (tbinop).
  class timed_next final : public ref_formula
  {
  public:
    // Takes over the operand's reference.
    static formula* intern(formula* child);

    void dispatch(visitor& v) override;
    void dispatch(const_visitor& v) const override;
    std::string debug_text() const override;

    const formula* operand() const { return child_; }
    formula* operand() { return child_; }

    static std::size_t live_count();
    static std::ostream& print_live_nodes(std::ostream& os);

  private:
    explicit timed_next(formula* child) : child_(child) {}
    ~timed_next() override;

    formula* const child_;
  };
}
