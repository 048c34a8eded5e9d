/*
 * Rewrites a formula bottom-up as a copy, turning true U b and a M true into F, and false R b and
 * a W false into G; every node other than a binop is copied by clone_visitor.
 */
#include "ltlvisit/simpfg.hh"

#include "ltlast/allnodes.hh"

namespace vesk::ltl
{
  void
  simplify_f_g_visitor::handle(binop* node)
  {
    // Both operands are rewritten before the match, so nested patterns are already turned into F
    // or G.
    formula* a = rewrite_subformula(node->left_operand());
    formula* b = rewrite_subformula(node->right_operand());
    // The constants dropped below are not reference counted.
    switch (node->operation())
      {
      case binop::U:
        if (a == constant::true_node())
          {
            result_ = unop::intern(unop::F, b);
            return;
          }
        break;
      case binop::R:
        if (a == constant::false_node())
          {
            result_ = unop::intern(unop::G, b);
            return;
          }
        break;
      case binop::W:
        if (b == constant::false_node())
          {
            result_ = unop::intern(unop::G, a);
            return;
          }
        break;
      case binop::M:
        if (b == constant::true_node())
          {
            result_ = unop::intern(unop::F, a);
            return;
          }
        break;
      case binop::Xor:
      case binop::Implies:
      case binop::Equiv:
        break;
      default:
        assert(!"unknown binop operation");
      }
    result_ = binop::intern(node->operation(), a, b);
  }

  formula*
  simplify_f_g_visitor::rewrite_subformula(const formula* f)
  {
    // Each operand goes through a fresh visitor, which applies the rewrite at every depth.
    return simplify_into_f_g(f);
  }

  formula*
  simplify_into_f_g(const formula* f)
  {
    simplify_f_g_visitor v;
    // dispatch takes a non-const formula; the new formula comes back through rewritten().
    const_cast<formula*>(f)->dispatch(v);
    return v.rewritten();
  }
}
