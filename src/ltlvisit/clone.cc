/*
 * Rebuilds each node through its factory, while leaves (atoms, constants, clock constraints, clock
 * resets) are only shared. Operands pass through rewrite_subformula, which here just shares the
 * child. So the base visitor copies a single level, and derived rewriters override that hook to
 * descend. Each rewritten operand carries one reference that goes to the factory.
 */
#include "ltlvisit/clone.hh"

#include "ltlast/allnodes.hh"

namespace vesk::ltl
{
  void
  clone_visitor::handle(atomic_prop* node)
  {
    result_ = node->share();
  }

  void
  clone_visitor::handle(constant* node)
  {
    result_ = node->share();
  }

  void
  clone_visitor::handle(atomic_clock_constraint* node)
  {
    result_ = node->share();
  }

  void
  clone_visitor::handle(clock_reset* node)
  {
    result_ = node->share();
  }

  void
  clone_visitor::handle(unop* node)
  {
    // The operand's reference from rewrite_subformula is handed straight to unop::intern.
    result_ = unop::intern(node->operation(),
                           rewrite_subformula(node->operand()));
  }

  void
  clone_visitor::handle(binop* node)
  {
    formula* right = rewrite_subformula(node->right_operand());
    formula* left = rewrite_subformula(node->left_operand());
    result_ = binop::intern(node->operation(), left, right);
  }

  void
  clone_visitor::handle(multop* node)
  {
    unsigned n = node->operand_count();
    // The heap vector goes to multop::intern holding one reference per operand, in the original
    // operand order.
    auto* v = new multop::vec;
    v->reserve(n);
    for (unsigned i = 0; i < n; ++i)
      v->push_back(rewrite_subformula(node->operand(i)));
    result_ = multop::intern(node->operation(), v);
  }

  void
  clone_visitor::handle(timed_next* node)
  {
    result_ = timed_next::intern(rewrite_subformula(node->operand()));
  }

  void
  clone_visitor::handle(tbinop* node)
  {
    formula* right = rewrite_subformula(node->right_operand());
    formula* left = rewrite_subformula(node->left_operand());
    // The timing spec is copied as text so the rebuilt node carries the same spec.
    std::string spec = node->spec_text();
    result_ = tbinop::intern(node->operation(), spec, left, right);
  }

  void
  clone_visitor::handle(automatop* node)
  {
    unsigned n = node->operand_count();
    auto* v = new automatop::vec;
    v->reserve(n);
    for (unsigned i = 0; i < n; ++i)
      v->push_back(rewrite_subformula(node->operand(i)));
    // The automaton and the negated flag carry over unchanged; only the operands go through
    // rewrite_subformula.
    result_ = automatop::intern(node->automaton(), v, node->negated());
  }

  formula*
  clone_visitor::rewrite_subformula(const formula* f)
  {
    return f->share();
  }

  formula*
  new_reference(const formula* f)
  {
    return f->share();
  }
}
