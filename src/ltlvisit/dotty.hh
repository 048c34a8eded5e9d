#pragma once

#include "ltlast/formula.hh"
#include "ltlast/visitor.hh"

#include <iosfwd>
#include <string>
#include <unordered_map>

namespace vesk::ltl
{
  // Draws one node and, the first time it is reached, its operands.  All
  // the visitors of one drawing share the numbering of the nodes, so a
  // shared subformula is drawn once with several incoming edges.
  class dotty_visitor : public const_visitor
  {
  public:
    // Node numbers by address, in the order nodes are first reached; no
    // references are held.
    using node_numbers = std::unordered_map<const formula*, int>;

    // parent is the number of the node whose operand is visited, -1 for
    // the root.
    dotty_visitor(std::ostream& os, int parent, node_numbers* numbers);

    void handle(const atomic_prop* node) override;
    void handle(const constant* node) override;
    void handle(const binop* node) override;
    void handle(const unop* node) override;
    void handle(const multop* node) override;
    void handle(const atomic_clock_constraint* node) override;
    void handle(const clock_reset* node) override;
    void handle(const timed_next* node) override;
    void handle(const tbinop* node) override;
    void handle(const automatop* node) override;

  private:
    // Writes the edge from the parent and, for a new node, the node
    // itself; returns the node's number when its operands are to be
    // drawn, -1 otherwise.
    int draw(const formula* node, const std::string& label, bool leaf);
    void draw_operand(int number, const formula* operand);

    std::ostream& os_;
    const int parent_;
    node_numbers* const numbers_;
  };

  // The Graphviz drawing of f: one node per distinct subformula and an
  // edge from each operator to each of its operands.
  std::ostream& write_formula_dot(std::ostream& os, const formula* f);
}
