#pragma once

#include "ltlast/nfa.hh"
#include "ltlast/refformula.hh"

#include <cstddef>
#include <iosfwd>
#include <vector>

namespace vesk::ltl
{
  // A finite automaton applied to a list of formulas, possibly negated.
  class automatop final : public ref_formula
  {
  public:
    using vec = std::vector<formula*>;

    // Takes over the vector and its references, like multop, but neither
    // sorts nor flattens them.
    static formula* intern(const nfa::ptr& nfa, vec* v, bool negated);

    void dispatch(visitor& v) override;
    void dispatch(const_visitor& v) const override;
    std::string debug_text() const override;

    unsigned operand_count() const { return children_->size(); }
    const formula* operand(unsigned n) const { return (*children_)[n]; }
    formula* operand(unsigned n) { return (*children_)[n]; }
    nfa::ptr automaton() const;
    bool negated() const { return negated_; }

    static std::size_t live_count();
    static std::ostream& print_live_nodes(std::ostream& os);

  private:
    automatop(const nfa::ptr& nfa, vec* v, bool negated)
      : nfa_(nfa), children_(v), negated_(negated)
    {
    }
    ~automatop() override;

    const nfa::ptr nfa_;
    vec* const children_;
    const bool negated_;
  };
}
