#include "ltlast/formula_tree.hh"

#include "ltlast/automatop.hh"
#include "ltlast/constant.hh"

#include <algorithm>
#include <cassert>

namespace vesk::ltl::formula_tree
{
  formula*
  instantiate_template(const node* n, const std::vector<formula*>& v)
  {
    if (auto a = dynamic_cast<const node_atomic*>(n))
      {
        if (a->index == -1)
          return constant::true_node();
        if (a->index == -2)
          return constant::false_node();
        return v.at(a->index)->share();
      }
    if (auto u = dynamic_cast<const node_unop*>(n))
      return unop::intern(u->op, instantiate_template(u->child.get(), v));
    if (auto b = dynamic_cast<const node_binop*>(n))
      {
        formula* rhs = instantiate_template(b->rhs.get(), v);
        formula* lhs = instantiate_template(b->lhs.get(), v);
        return binop::intern(b->op, lhs, rhs);
      }
    if (auto m = dynamic_cast<const node_multop*>(n))
      {
        formula* rhs = instantiate_template(m->rhs.get(), v);
        formula* lhs = instantiate_template(m->lhs.get(), v);
        return multop::intern(m->op, lhs, rhs);
      }
    if (auto a = dynamic_cast<const node_nfa*>(n))
      {
        auto* operands = new automatop::vec;
        for (const node_ptr& c : a->children)
          operands->push_back(instantiate_template(c.get(), v));
        return automatop::intern(a->automaton, operands, false);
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
