/*
 * Walks every occurrence of every subformula, dispatching this same visitor to each operand in
 * order before calling the node's after_children hook. Each per-class hook forwards to
 * after_children_default, which does nothing. A subclass can therefore act on every node by
 * overriding the default alone, or single out one class by overriding its hook. A subclass that
 * overrides a handle method, as the length counter does for multop, bypasses the hook for that
 * node unless it calls the hook itself.
 */
#include "ltlvisit/postfix.hh"

#include "ltlast/allnodes.hh"

namespace vesk::ltl
{
  void
  postfix_visitor::handle(atomic_prop* node)
  {
    after_children(node);
  }

  void
  postfix_visitor::handle(constant* node)
  {
    after_children(node);
  }

  void
  postfix_visitor::handle(binop* node)
  {
    // The left operand goes before the right, so hooks fire in left-to-right postfix order.
    node->left_operand()->dispatch(*this);
    node->right_operand()->dispatch(*this);
    after_children(node);
  }

  void
  postfix_visitor::handle(unop* node)
  {
    node->operand()->dispatch(*this);
    after_children(node);
  }

  void
  postfix_visitor::handle(multop* node)
  {
    unsigned n = node->operand_count();
    for (unsigned i = 0; i < n; ++i)
      node->operand(i)->dispatch(*this);
    after_children(node);
  }

  void
  postfix_visitor::handle(atomic_clock_constraint* node)
  {
    after_children(node);
  }

  void
  postfix_visitor::handle(clock_reset* node)
  {
    after_children(node);
  }

  void
  postfix_visitor::handle(timed_next* node)
  {
    // The operand is walked as a node of its own, so its hooks fire before the timed next's own
    // hook.
    node->operand()->dispatch(*this);
    after_children(node);
  }

  void
  postfix_visitor::handle(tbinop* node)
  {
    node->left_operand()->dispatch(*this);
    node->right_operand()->dispatch(*this);
    after_children(node);
  }

  void
  postfix_visitor::handle(automatop* node)
  {
    unsigned n = node->operand_count();
    for (unsigned i = 0; i < n; ++i)
      node->operand(i)->dispatch(*this);
    after_children(node);
  }

  void postfix_visitor::after_children(atomic_prop* node) { after_children_default(node); }
  void postfix_visitor::after_children(atomic_clock_constraint* node) { after_children_default(node); }
  void postfix_visitor::after_children(clock_reset* node) { after_children_default(node); }
  void postfix_visitor::after_children(timed_next* node) { after_children_default(node); }
  void postfix_visitor::after_children(tbinop* node) { after_children_default(node); }
  void postfix_visitor::after_children(unop* node) { after_children_default(node); }
  void postfix_visitor::after_children(binop* node) { after_children_default(node); }
  void postfix_visitor::after_children(multop* node) { after_children_default(node); }
  void postfix_visitor::after_children(automatop* node) { after_children_default(node); }
  void postfix_visitor::after_children(constant* node) { after_children_default(node); }

  void
  postfix_visitor::after_children_default(formula*)
  {
  }
}
