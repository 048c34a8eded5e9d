// The drawing of a formula in the Graphviz dot language.
//
// The output is a "digraph G { ... }" block.  Every distinct node of the
// formula gets one graph node, numbered from 0 in the order it is first
// reached by a left-to-right, depth-first walk; because formula nodes are
// shared, a subformula that occurs several times is drawn once, and each
// occurrence adds one more edge to it.  Lines are indented by two blanks:
//
//   N [label="TEXT"];             an operator
//   N [label="TEXT", shape=box];  a leaf
//   P -> N;                       an edge, once per operand position
//
// Labels: propositions by their name as is (neither quoted nor escaped),
// constants as 0 and 1, clock constraints by their text (x0<=5), clock
// resets by their clock's label (x0), Boolean and LTL operators by their
// operation label (Not, And, U, ...), a timed until or release by its
// prefix, relation and bound (U[<=5], SR[>2]), and a timed next by the
// same prefix followed by its clock, as in U[<=(-x0)+5].
//
// A timed next stands for its timed operator: the operator's two operands
// are drawn below the timed next, and the operator itself is not drawn.
//
// Drawing a timed next allocates its operator's clock when that has not
// happened yet, so a drawing may extend the process-wide clock tables.

#include "ltlvisit/dotty.hh"

#include "ltlast/allnodes.hh"

#include <ostream>

namespace vesk::ltl
{
  namespace
  {
    // The opening of a timed operator with its relation, as in "U[<=".
    std::string
    timed_prefix(tbinop::operation_kind op)
    {
      static const char* const families[4] = {"U[", "R[", "SU[", "SR["};
      assert(op >= tbinop::TU_LEQ && op <= tbinop::TSR_GT);
      return std::string(families[op / 4]) + relation_of(op);
    }

    // The bound and the closing bracket, left out for a bound of -1.
    std::string
    bound_suffix(const tbinop* t)
    {
      if (t->bound() == -1)
        return "";
      return std::to_string(t->bound()) + "]";
    }
  }

  dotty_visitor::dotty_visitor(std::ostream& os, int parent,
                               node_numbers* numbers)
    : os_(os), parent_(parent), numbers_(numbers)
  {
  }

  int
  dotty_visitor::draw(const formula* node, const std::string& label,
                      bool leaf)
  {
    int number = static_cast<int>(numbers_->size());
    auto [i, is_new] = numbers_->emplace(node, number);
    number = i->second;
    if (parent_ >= 0)
      os_ << "  " << parent_ << " -> " << number << ";" << std::endl;
    if (!is_new)
      return -1;
    os_ << "  " << number << " [label=\"" << label << '"';
    if (leaf)
      os_ << ", shape=box";
    os_ << "];" << std::endl;
    return number;
  }

  void
  dotty_visitor::draw_operand(int number, const formula* operand)
  {
    dotty_visitor v(os_, number, numbers_);
    operand->dispatch(v);
  }

  void
  dotty_visitor::handle(const atomic_prop* node)
  {
    draw(node, node->prop_name(), true);
  }

  void
  dotty_visitor::handle(const constant* node)
  {
    draw(node, node->value_text(), true);
  }

  void
  dotty_visitor::handle(const atomic_clock_constraint* node)
  {
    draw(node, node->constraint_text(), true);
  }

  void
  dotty_visitor::handle(const clock_reset* node)
  {
    draw(node, node->clock_label(), true);
  }

  void
  dotty_visitor::handle(const unop* node)
  {
    int number = draw(node, node->operation_label(), false);
    if (number >= 0)
      draw_operand(number, node->operand());
  }

  void
  dotty_visitor::handle(const binop* node)
  {
    int number = draw(node, node->operation_label(), false);
    if (number < 0)
      return;
    draw_operand(number, node->left_operand());
    draw_operand(number, node->right_operand());
  }

  void
  dotty_visitor::handle(const multop* node)
  {
    int number = draw(node, node->operation_label(), false);
    if (number < 0)
      return;
    unsigned n = node->operand_count();
    for (unsigned i = 0; i < n; ++i)
      draw_operand(number, node->operand(i));
  }

  void
  dotty_visitor::handle(const tbinop* node)
  {
    int number = draw(node, timed_prefix(node->operation())
                      + bound_suffix(node), false);
    if (number < 0)
      return;
    draw_operand(number, node->left_operand());
    draw_operand(number, node->right_operand());
  }

  void
  dotty_visitor::handle(const timed_next* node)
  {
    // The timed operator itself is not drawn: its operands hang directly
    // below the timed next, whose label names the operator's clock.
    const tbinop* t = static_cast<const tbinop*>(node->operand());
    int clock = const_cast<tbinop*>(t)->allocate_clock();
    std::string label = timed_prefix(t->operation()) + "(-x"
      + std::to_string(clock) + ")+" + bound_suffix(t);
    int number = draw(node, label, false);
    if (number < 0)
      return;
    draw_operand(number, t->left_operand());
    draw_operand(number, t->right_operand());
  }

  std::ostream&
  write_formula_dot(std::ostream& os, const formula* f)
  {
    dotty_visitor::node_numbers numbers;
    os << "digraph G {" << std::endl;
    dotty_visitor v(os, -1, &numbers);
    f->dispatch(v);
    os << "}" << std::endl;
    return os;
  }

  void
  dotty_visitor::handle(const automatop*)
  {
    // No drawing of automaton operators exists; nothing builds them.
    assert(0);
  }
}
