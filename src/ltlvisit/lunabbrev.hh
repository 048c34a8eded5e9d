#pragma once

#include "ltlvisit/clone.hh"

namespace vesk::ltl
{
  // Rewrites Xor, Implies and Equiv into And, Or and Not.
  class unabbreviate_logic_visitor : public clone_visitor
  {
  public:
    unabbreviate_logic_visitor() = default;
    ~unabbreviate_logic_visitor() override = default;

    using clone_visitor::handle;
    void handle(binop* node) override;

    formula* rewrite_subformula(const formula* f) override;
  };

  // Same as above, and F and G become U and R as well.
  class unabbreviate_ltl_visitor : public unabbreviate_logic_visitor
  {
  public:
    unabbreviate_ltl_visitor() = default;
    ~unabbreviate_ltl_visitor() override = default;

    using unabbreviate_logic_visitor::handle;
    void handle(unop* node) override;

    formula* rewrite_subformula(const formula* f) override;
  };

  // Each leaves f's reference with the caller and returns a new reference.
  formula* remove_logic_abbreviations(const formula* f);
  formula* remove_ltl_abbreviations(const formula* f);
}
