/*
 * Renders formulas as text in two syntaxes: the input syntax and a Spin flavour. Output starts at
 * print_formula or print_formula_spin, which build a fresh visitor and dispatch the root. Each
 * handler writes its own operator and sends operands back through print_operand, which marks
 * everything below the root as not top level. Binary, n-ary, timed and automaton nodes save that
 * flag before printing operands and wrap themselves in parentheses unless they are the root; unary
 * operators and leaves get parentheses only with full_parens. Names that is_bare_proposition
 * rejects are quoted, and a few operand shapes are wrapped so that the text reads back as the same
 * formula.
 */
#include "ltlvisit/tostring.hh"

#include "ltlast/allnodes.hh"
#include "misc/written_text.hh"

#include <ostream>

namespace vesk::ltl
{
  namespace
  {
    bool
    is_ascii_letter(char c)
    {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    }

    bool
    is_ascii_digit(char c)
    {
      return c >= '0' && c <= '9';
    }

    // word must be lowercase, since only the characters of name are folded: "alse" matches "ALSE"
    // or "Alse". The lengths must also agree, so "alsex" against "alse" passes the loop but fails
    // the final check.
    bool
    equals_ignoring_case(const std::string& name, const char* word)
    {
      std::string::size_type i = 0;
      for (; word[i]; ++i)
        {
          if (i == name.size())
            return false;
          char c = name[i];
          if (c >= 'A' && c <= 'Z')
            c = c - 'A' + 'a';
          if (c != word[i])
            return false;
        }
      return i == name.size();
    }

    // The scanner reads a capital F followed by "alse" in any case as the
    // constant false, whatever letters follow: F written right before a bare
    // proposition named so would not read back.
    bool
    reads_as_false_after_f(const formula* operand)
    {
      const atomic_prop* p = dynamic_cast<const atomic_prop*>(operand);
      if (!p || !is_bare_proposition(p->prop_name()))
        return false;
      const std::string& name = p->prop_name();
      // Only the first four letters count: a proposition named alsex gives true, since F before it
      // would print as Falsex, while one named als is too short and gives false.
      return name.size() >= 4 && equals_ignoring_case(name.substr(0, 4), "alse");
    }

    // The opening of a timed operator, by family.
    const char*
    timed_prefix(tbinop::operation_kind op)
    {
      static const char* const prefixes[4] = {"U[", "R[", "SU[", "SR["};
      assert(op >= tbinop::TU_LEQ && op <= tbinop::TSR_GT);
      // Each group of four consecutive kinds shares one prefix, and op / 4 picks it: kind 5 gives
      // index 1, which is R[. The assert keeps the index within the four entries.
      return prefixes[op / 4];
    }

    // The clock of a timed operator is allocated lazily; the node stays
    // equal to itself, so printing may do it through a const pointer.
    int
    clock_of(const tbinop* t)
    {
      return const_cast<tbinop*>(t)->allocate_clock();
    }

    const tbinop*
    timed_operand(const timed_next* node)
    {
      // The cast is unchecked, so the operand of a timed next must be a tbinop.
      return static_cast<const tbinop*>(node->operand());
    }
  }

  // The name is refused when it is empty, when it starts with anything but a letter or underscore,
  // when it starts with a capital F, G or X, or when it is true or false in any case. Later
  // characters may only be letters, digits, underscores and brackets. So p_1 and a[2] pass, while
  // 1p, Xa, TRUE and a name with a space are quoted.
  bool
  is_bare_proposition(const std::string& name)
  {
    if (name.empty())
      return false;
    char first = name[0];
    if (!is_ascii_letter(first) && first != '_')
      return false;
    if (first == 'F' || first == 'G' || first == 'X')
      return false;
    if (equals_ignoring_case(name, "true") || equals_ignoring_case(name, "false"))
      return false;
    for (std::string::size_type i = 1; i < name.size(); ++i)
      {
        char c = name[i];
        if (!is_ascii_letter(c) && !is_ascii_digit(c)
            && c != '_' && c != '[' && c != ']')
          return false;
      }
    return true;
  }

  // top_level_ starts true and is cleared only by print_operand, never set again, so one visitor
  // prints one formula and only its root may go without parentheses.
  to_string_visitor::to_string_visitor(std::ostream& os, bool full_parens)
    : os_(os), top_level_(true), full_parens_(full_parens)
  {
  }

  void
  to_string_visitor::print_operand(const formula* f)
  {
    top_level_ = false;
    f->dispatch(*this);
  }

  void
  to_string_visitor::open_unless_top(bool top)
  {
    if (!top)
      os_ << '(';
  }

  void
  to_string_visitor::close_unless_top(bool top)
  {
    if (!top)
      os_ << ')';
  }

  void
  to_string_visitor::print_name(const std::string& name)
  {
    // A name that is not bare is written as it stands between double quotes.
    if (is_bare_proposition(name))
      os_ << name;
    else
      os_ << '"' << name << '"';
  }

  void
  to_string_visitor::handle(const atomic_prop* node)
  {
    // With full_parens even a root proposition is wrapped, as in (a); clock constraints and resets
    // never get these parentheses.
    if (full_parens_)
      os_ << '(';
    print_name(node->prop_name());
    if (full_parens_)
      os_ << ')';
  }

  void
  to_string_visitor::handle(const constant* node)
  {
    if (full_parens_)
      os_ << '(';
    os_ << node->value_text();
    if (full_parens_)
      os_ << ')';
  }

  void
  to_string_visitor::handle(const atomic_clock_constraint* node)
  {
    print_name(node->constraint_text());
  }

  void
  to_string_visitor::handle(const clock_reset* node)
  {
    os_ << "reset(";
    print_name(node->clock_label());
    os_ << ')';
  }

  void
  to_string_visitor::handle(const binop* node)
  {
    // The flag is read before print_operand clears it, so the closing parenthesis matches the
    // opening one. a U b printed as the root comes out as a U b, but as an operand of & it comes
    // out as (a U b).
    bool top = top_level_;
    open_unless_top(top);
    print_operand(node->left_operand());
    switch (node->operation())
      {
      case binop::Xor:
        os_ << " ^ ";
        break;
      case binop::Implies:
        os_ << " => ";
        break;
      case binop::Equiv:
        os_ << " <=> ";
        break;
      case binop::U:
        os_ << " U ";
        break;
      case binop::R:
        os_ << " R ";
        break;
      case binop::W:
        os_ << " W ";
        break;
      case binop::M:
        os_ << " M ";
        break;
      }
    print_operand(node->right_operand());
    close_unless_top(top);
  }

  void
  to_string_visitor::print_unop(const unop* node, const char* label,
                                bool wrap)
  {
    bool top = top_level_;
    // Without full_parens a unary operator never gets outer parentheses at any depth, so !b as an
    // operand of an And prints as a & !b.
    if (full_parens_)
      open_unless_top(top);
    os_ << label;
    if (wrap)
      os_ << '(';
    print_operand(node->operand());
    if (wrap)
      os_ << ')';
    if (full_parens_)
      close_unless_top(top);
  }

  void
  to_string_visitor::handle(const unop* node)
  {
    const formula* operand = node->operand();
    // Not and Finish return early: finish always wraps its operand and ! never does. For X, F and
    // G no wrap is added with full_parens, because a constant or proposition then already prints
    // inside its own parentheses.
    switch (node->operation())
      {
      case unop::Not:
        print_unop(node, "!", false);
        return;
      case unop::Finish:
        print_unop(node, "finish", true);
        return;
      case unop::X:
      case unop::F:
      case unop::G:
        break;
      }
    // X1 would read back as a proposition, and Falsex as the constant false
    // followed by x.
    bool wrap = !full_parens_
      && (dynamic_cast<const constant*>(operand)
          || (node->operation() == unop::F
              && reads_as_false_after_f(operand)));
    // An F over a proposition named alsex prints as F(alsex); over one named beta, no parentheses
    // are added.
    print_unop(node, node->operation_label(), wrap);
  }

  void
  to_string_visitor::print_joined(const multop* node, const char* separator)
  {
    bool top = top_level_;
    open_unless_top(top);
    unsigned n = node->operand_count();
    for (unsigned i = 0; i < n; ++i)
      {
        if (i)
          os_ << separator;
        print_operand(node->operand(i));
      }
    close_unless_top(top);
  }

  void
  to_string_visitor::handle(const multop* node)
  {
    // Any kind other than Or is written with &.
    print_joined(node, node->operation() == multop::Or ? " | " : " & ");
  }

  void
  to_string_visitor::handle(const tbinop* node)
  {
    bool top = top_level_;
    open_unless_top(top);
    print_operand(node->left_operand());
    // The spec text sits between the family prefix and the closing bracket; timed operators get
    // the same parentheses as binary ones.
    os_ << timed_prefix(node->operation()) << node->spec_text() << ']';
    print_operand(node->right_operand());
    close_unless_top(top);
  }

  void
  to_string_visitor::handle(const timed_next* node)
  {
    bool top = top_level_;
    const tbinop* t = timed_operand(node);
    open_unless_top(top);
    print_operand(t->left_operand());
    // A timed next writes no text of its own: it prints its inner operator, adding a dash and that
    // operator's clock label before the bracket. This is why the first printing allocates the
    // clock.
    os_ << timed_prefix(t->operation()) << t->spec_text() << '-'
        << clock_label_of(clock_of(t)) << ']';
    print_operand(t->right_operand());
    close_unless_top(top);
  }

  void
  to_string_visitor::handle(const automatop* node)
  {
    bool top = top_level_;
    open_unless_top(top);
    // The automaton's name opens the list, and its operands are separated by a bare comma with no
    // space.
    os_ << node->automaton()->name() << '(';
    unsigned n = node->operand_count();
    for (unsigned i = 0; i < n; ++i)
      {
        if (i)
          os_ << ',';
        print_operand(node->operand(i));
      }
    os_ << ')';
    close_unless_top(top);
  }

  to_spin_string_visitor::to_spin_string_visitor(std::ostream& os,
                                                 bool full_parens)
    : to_string_visitor(os, full_parens)
  {
  }

  void
  to_spin_string_visitor::handle(const binop* node)
  {
    bool top = top_level_;
    const formula* left = node->left_operand();
    const formula* right = node->right_operand();
    // The outer parentheses enclose the whole expansion, so the || of Xor and Equiv stays grouped
    // when the node is an operand.
    open_unless_top(top);
    switch (node->operation())
      {
      case binop::Xor:
        // Both operands are printed twice: a xor b becomes (!a && b) || (a && !b).
        os_ << "(!";
        print_operand(left);
        os_ << " && ";
        print_operand(right);
        os_ << ") || (";
        print_operand(left);
        os_ << " && !";
        print_operand(right);
        os_ << ')';
        break;
      case binop::Implies:
        // a => b becomes !a || b. A binary left operand gets parentheses from its own handler, so
        // the ! covers all of it.
        os_ << '!';
        print_operand(left);
        os_ << " || ";
        print_operand(right);
        break;
      case binop::Equiv:
        // a <=> b becomes (a && b) || (!a && !b).
        os_ << '(';
        print_operand(left);
        os_ << " && ";
        print_operand(right);
        os_ << ") || (!";
        print_operand(left);
        os_ << " && !";
        print_operand(right);
        os_ << ')';
        break;
      case binop::U:
      case binop::R:
      case binop::W:
      case binop::M:
        {
          const char* op = " U ";
          // Release is written V; U, W and M keep their letters.
          if (node->operation() == binop::R)
            op = " V ";
          else if (node->operation() == binop::W)
            op = " W ";
          else if (node->operation() == binop::M)
            op = " M ";
          print_operand(left);
          os_ << op;
          print_operand(right);
          break;
        }
      }
    close_unless_top(top);
  }

  void
  to_spin_string_visitor::handle(const unop* node)
  {
    switch (node->operation())
      {
      case unop::X:
        // Only X wraps a constant operand; F and G print as <> and [] and never wrap.
        print_unop(node, "X", !full_parens_
                   && dynamic_cast<const constant*>(node->operand()));
        return;
      case unop::F:
        print_unop(node, "<>", false);
        return;
      case unop::G:
        print_unop(node, "[]", false);
        return;
      case unop::Not:
      case unop::Finish:
        // Not and Finish print as in the input syntax.
        to_string_visitor::handle(node);
        return;
      }
  }

  void
  to_spin_string_visitor::handle(const multop* node)
  {
    print_joined(node, node->operation() == multop::Or ? " || " : " && ");
  }

  void
  to_spin_string_visitor::handle(const tbinop* node)
  {
    bool top = top_level_;
    open_unless_top(top);
    print_operand(node->left_operand());
    // Unlike the input syntax, the bracket holds the relation of the kind followed by the bound
    // text, instead of spec_text.
    os_ << timed_prefix(node->operation()) << relation_of(node->operation())
        << node->bound_text() << ']';
    print_operand(node->right_operand());
    close_unless_top(top);
  }

  void
  to_spin_string_visitor::handle(const automatop* node)
  {
    to_string_visitor::handle(node);
  }

  std::ostream&
  print_formula(const formula* f, std::ostream& os, bool full_parens)
  {
    // A fresh visitor on each call keeps top_level_ true for the root.
    to_string_visitor v(os, full_parens);
    f->dispatch(v);
    return os;
  }

  std::string
  formula_text(const formula* f, bool full_parens)
  {
    return written_text(
      [&](std::ostream& os) { print_formula(f, os, full_parens); });
  }

  std::ostream&
  print_formula_spin(const formula* f, std::ostream& os, bool full_parens)
  {
    to_spin_string_visitor v(os, full_parens);
    f->dispatch(v);
    return os;
  }

  std::string
  formula_spin_text(const formula* f, bool full_parens)
  {
    return written_text(
      [&](std::ostream& os) { print_formula_spin(f, os, full_parens); });
  }

  std::ostream&
  write_debug_text(std::ostream& os, const formula* f)
  {
    // The debug text is written directly, without going through either visitor.
    return os << f->debug_text();
  }
}
