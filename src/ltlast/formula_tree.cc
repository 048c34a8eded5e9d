/*
 * Turns a template tree into a formula by putting argument formulas in place of numbered leaves,
 * and computes how many arguments a template needs. Both functions pick the node kind with
 * dynamic_cast and recurse into its children. instantiate_template builds operands bottom-up and
 * passes them to the interning factories. It holds each finished subformula so that an exception
 * part way through gives its reference back.
 */
#include "ltlast/formula_tree.hh"

#include "ltlast/automatop.hh"
#include "ltlast/constant.hh"
#include "ltlast/formula_holder.hh"

#include <algorithm>
#include <cassert>
#include <memory>
#include <vector>

namespace vesk::ltl::formula_tree
{
  formula*
  instantiate_template(const node* n, const std::vector<formula*>& v)
  {
    if (auto a = dynamic_cast<const node_atomic*>(n))
      {
        // Indexes -1 and -2 stand for true and false; the constants need no reference.
        if (a->index == -1)
          return constant::true_node();
        if (a->index == -2)
          return constant::false_node();
        // v.at throws std::out_of_range for an index past the end of v; the argument gets a new
        // reference, since the caller keeps its own.
        return v.at(a->index)->share();
      }
    if (auto u = dynamic_cast<const node_unop*>(n))
      return unop::intern(u->op, instantiate_template(u->child.get(), v));
    if (auto b = dynamic_cast<const node_binop*>(n))
      {
        // Held while the left side is built: an argument out of range
        // there raises.
        formula_holder rhs(instantiate_template(b->rhs.get(), v));
        formula* lhs = instantiate_template(b->lhs.get(), v);
        // rhs.take() hands the right operand's reference to binop::intern only once the left
        // operand has been built.
        return binop::intern(b->op, lhs, rhs.take());
      }
    if (auto m = dynamic_cast<const node_multop*>(n))
      {
        // As with binop, the right side stays held until the left side has been built without
        // throwing.
        formula_holder rhs(instantiate_template(m->rhs.get(), v));
        formula* lhs = instantiate_template(m->lhs.get(), v);
        return multop::intern(m->op, lhs, rhs.take());
      }
    if (auto a = dynamic_cast<const node_nfa*>(n))
      {
        // All operands are built into holders first, so a failure on a later operand gives back
        // the references of the earlier ones.
        std::vector<formula_holder> held;
        held.reserve(a->children.size());
        for (const node_ptr& c : a->children)
          held.emplace_back(instantiate_template(c.get(), v));
        auto operands = std::make_unique<automatop::vec>();
        operands->reserve(held.size());
        for (formula_holder& h : held)
          operands->push_back(h.take());
        // automatop::intern takes over the vector and its references; templates always produce a
        // non-negated automaton.
        return automatop::intern(a->automaton, operands.release(), false);
      }
    assert(0);
    return nullptr;
  }

  unsigned
  argument_count(const node* n)
  {
    if (auto a = dynamic_cast<const node_atomic*>(n))
      return a->index >= 0 ? a->index + 1 : 0;
    if (auto u = dynamic_cast<const node_unop*>(n))
      return argument_count(u->child.get());
    if (auto b = dynamic_cast<const node_binop*>(n))
      return std::max(argument_count(b->lhs.get()), argument_count(b->rhs.get()));
    if (auto m = dynamic_cast<const node_multop*>(n))
      return std::max(argument_count(m->lhs.get()), argument_count(m->rhs.get()));
    if (auto a = dynamic_cast<const node_nfa*>(n))
      {
        unsigned res = 0;
        for (const node_ptr& c : a->children)
          res = std::max(res, argument_count(c.get()));
        return res;
      }
    assert(0);
    return 0;
  }
}
