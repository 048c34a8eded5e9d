#pragma once

#include "ltlast/binop.hh"
#include "ltlast/multop.hh"
#include "ltlast/nfa.hh"
#include "ltlast/unop.hh"

#include <memory>
#include <vector>

namespace vesk::ltl::formula_tree
{
  // Formula templates over numbered arguments, the labels of an nfa.
  struct node
  {
    virtual ~node() = default;
  };
  using node_ptr = std::shared_ptr<node>;

  // An argument number, or -1 for true and -2 for false.
  struct node_atomic : node
  {
    int index;
    explicit node_atomic(int i) : index(i) {}
  };

  struct node_unop : node
  {
    unop::operation_kind op;
    node_ptr child;
    node_unop(unop::operation_kind o, node_ptr c) : op(o), child(std::move(c)) {}
  };

  struct node_binop : node
  {
    binop::operation_kind op;
    node_ptr lhs;
    node_ptr rhs;
    node_binop(binop::operation_kind o, node_ptr l, node_ptr r)
      : op(o), lhs(std::move(l)), rhs(std::move(r))
    {
    }
  };

  struct node_multop : node
  {
    multop::operation_kind op;
    node_ptr lhs;
    node_ptr rhs;
    node_multop(multop::operation_kind o, node_ptr l, node_ptr r)
      : op(o), lhs(std::move(l)), rhs(std::move(r))
    {
    }
  };

  struct node_nfa : node
  {
    std::vector<node_ptr> children;
    nfa::ptr automaton;
  };

  // The formula the template stands for over the arguments v, with one
  // reference for the caller.  An argument number out of range raises
  // std::out_of_range.
  formula* instantiate_template(const node* n, const std::vector<formula*>& v);
  unsigned argument_count(const node* n);
}
