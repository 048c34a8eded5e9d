#pragma once

#include "ltlast/formula.hh"
#include "ltlast/visitor.hh"

#include <iosfwd>
#include <string>

namespace vesk::ltl
{
  // Writes a formula in the input syntax: propositions quoted when they
  // would not read back as one word, parentheses around binary, n-ary and
  // timed operands only (or around everything with full_parens).
  // Printing a timed next allocates its operator's clock.
  class to_string_visitor : public const_visitor
  {
  public:
    to_string_visitor(std::ostream& os, bool full_parens);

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

  protected:
    // Prints an operand: everything below the entry node is not top level.
    void print_operand(const formula* f);
    void open_unless_top(bool top);
    void close_unless_top(bool top);
    void print_name(const std::string& name);
    // The operands of an And or Or, joined by separator.
    void print_joined(const multop* node, const char* separator);
    // A unary operator: its label, then its operand, in parentheses when
    // wrap (or around the whole with full_parens below the top).
    void print_unop(const unop* node, const char* label, bool wrap);

    std::ostream& os_;
    bool top_level_;
    const bool full_parens_;
  };

  // The never-claim flavour: Spin's operators, with Xor, Implies and Equiv
  // spelled out in Boolean connectives.
  class to_spin_string_visitor : public to_string_visitor
  {
  public:
    to_spin_string_visitor(std::ostream& os, bool full_parens);

    using to_string_visitor::handle;
    void handle(const binop* node) override;
    void handle(const unop* node) override;
    void handle(const multop* node) override;
    void handle(const tbinop* node) override;
    void handle(const automatop* node) override;
  };

  // True when name reads back as one proposition without quotes.
  bool is_bare_proposition(const std::string& name);

  std::ostream& print_formula(const formula* f, std::ostream& os,
                              bool full_parens = false);
  std::string formula_text(const formula* f, bool full_parens = false);

  std::ostream& print_formula_spin(const formula* f, std::ostream& os,
                                   bool full_parens = false);
  std::string formula_spin_text(const formula* f, bool full_parens = false);

  std::ostream& write_debug_text(std::ostream& os, const formula* f);
}
