#pragma once

#include "ltlvisit/clone.hh"

namespace vesk::ltl
{
  // Turns the U, R, W and M patterns that are really F or G back into F
  // and G.
  class simplify_f_g_visitor : public clone_visitor
  {
  public:
    simplify_f_g_visitor() = default;
    ~simplify_f_g_visitor() override = default;

    using clone_visitor::handle;
    void handle(binop* node) override;

    formula* rewrite_subformula(const formula* f) override;
  };

  // Leaves f's reference with the caller and returns a new reference.
  formula* simplify_into_f_g(const formula* f);
}
