/*
 * Rewrites Xor, Implies and Equiv into And, Or and Not, and in the LTL variant also rewrites F and
 * G into U and R. Operands are rewritten first through the virtual rewrite_subformula. Because of
 * this, the LTL visitor's binop handling, inherited from the logic visitor, still recurses with
 * the LTL rewrite.
 */
#include "ltlvisit/lunabbrev.hh"

#include "ltlast/allnodes.hh"

namespace vesk::ltl
{
  void
  unabbreviate_logic_visitor::handle(binop* node)
  {
    formula* a = rewrite_subformula(node->left_operand());
    formula* b = rewrite_subformula(node->right_operand());
    // The creation order below is deliberate: it fixes the serial numbers
    // and hence the operand order of every And and Or built from these.
    switch (node->operation())
      {
      case binop::Xor:
        {
          // Each rewritten operand carries one reference and is used twice here, so it is shared
          // once: a xor b becomes (a & !b) | (b & !a).
          formula* not_a = unop::intern(unop::Not, a->share());
          formula* b_and_not_a = multop::intern(multop::And, b->share(), not_a);
          formula* not_b = unop::intern(unop::Not, b);
          formula* a_and_not_b = multop::intern(multop::And, a, not_b);
          result_ = multop::intern(multop::Or, a_and_not_b, b_and_not_a);
          return;
        }
      case binop::Implies:
        {
          // a -> b becomes !a | b, with each operand used once, so no sharing is needed.
          formula* not_a = unop::intern(unop::Not, a);
          result_ = multop::intern(multop::Or, not_a, b);
          return;
        }
      case binop::Equiv:
        {
          // a <-> b becomes (a & b) | (!a & !b); as for Xor, each operand is shared for its second
          // use.
          formula* not_b = unop::intern(unop::Not, b->share());
          formula* not_a = unop::intern(unop::Not, a->share());
          formula* both_false = multop::intern(multop::And, not_a, not_b);
          formula* both_true = multop::intern(multop::And, a, b);
          result_ = multop::intern(multop::Or, both_true, both_false);
          return;
        }
      case binop::U:
      case binop::R:
      case binop::W:
      case binop::M:
        // Temporal operators keep their kind and are rebuilt over the rewritten operands.
        result_ = binop::intern(node->operation(), a, b);
        return;
      }
    assert(!"unknown binop operation");
  }

  formula*
  unabbreviate_logic_visitor::rewrite_subformula(const formula* f)
  {
    return remove_logic_abbreviations(f);
  }

  void
  unabbreviate_ltl_visitor::handle(unop* node)
  {
    // The operand is rewritten before the constant is fetched: a constant
    // takes its serial number when first asked for, and argument evaluation
    // order is up to the compiler.
    switch (node->operation())
      {
      case unop::F:
        {
          formula* a = rewrite_subformula(node->operand());
          // F a becomes true U a, and G a below becomes false R a.
          result_ = binop::intern(binop::U, constant::true_node(), a);
          return;
        }
      case unop::G:
        {
          formula* a = rewrite_subformula(node->operand());
          result_ = binop::intern(binop::R, constant::false_node(), a);
          return;
        }
      case unop::Not:
      case unop::X:
      case unop::Finish:
        // Not, X and Finish need no rewrite of their own, so they take the clone visitor's
        // handling.
        unabbreviate_logic_visitor::handle(node);
        return;
      }
    assert(!"unknown unop operation");
  }

  formula*
  unabbreviate_ltl_visitor::rewrite_subformula(const formula* f)
  {
    return remove_ltl_abbreviations(f);
  }

  formula*
  remove_logic_abbreviations(const formula* f)
  {
    unabbreviate_logic_visitor v;
    const_cast<formula*>(f)->dispatch(v);
    return v.rewritten();
  }

  formula*
  remove_ltl_abbreviations(const formula* f)
  {
    unabbreviate_ltl_visitor v;
    const_cast<formula*>(f)->dispatch(v);
    return v.rewritten();
  }
}
