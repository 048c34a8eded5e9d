// The parser on arbitrary bytes: whatever the text, the parse ends with a
// formula or a diagnostic, every span lies inside the text that was read,
// the diagnostics print, traces change nothing, what the printer writes
// reads back as the same formula, and no node is left behind.

#include "support.hh"
#include "targets.hh"

#include "ltlast/allnodes.hh"
#include "ltlvisit/tostring.hh"
#include "parser/diagnostics.hh"
#include "parser/parse.hh"

#include <cctype>
#include <sstream>
#include <string>

namespace vesk::fuzz
{
  namespace
  {
    std::string
    describe(const ltl::parse_diagnostic& d)
    {
      std::ostringstream os;
      os << d.span.begin.line << '.' << d.span.begin.column << '-'
         << d.span.end.line << '.' << d.span.end.column << ' ' << d.message;
      return os.str();
    }

    // The parser reads up to the first NUL: columns run from 1 to one past
    // the last character read, on line 1.
    void
    check_spans(const ltl::parse_diagnostic_list& diagnostics,
                std::size_t read)
    {
      for (const ltl::parse_diagnostic& d : diagnostics)
        {
          const ltl::text_span& s = d.span;
          if (s.begin.line != 1 || s.end.line != 1 || s.begin.column < 1
              || s.begin.column > s.end.column || s.end.column > read + 1
              || d.message.empty() || s.begin.filename || s.end.filename)
            fail("diagnostic outside the text of " + std::to_string(read)
                 + " characters: " + describe(d));
        }
    }

    void
    check_same_diagnostics(const ltl::parse_diagnostic_list& a,
                           const ltl::parse_diagnostic_list& b)
    {
      auto i = a.begin();
      auto j = b.begin();
      for (; i != a.end() && j != b.end(); ++i, ++j)
        if (describe(*i) != describe(*j))
          fail("traces changed a diagnostic: " + describe(*i) + " / "
               + describe(*j));
      if (i != a.end() || j != b.end())
        fail("traces changed the number of diagnostics");
    }

    // F is written right before its operand ("Fa"), and a capital F
    // followed by "alse" in any case reads as the constant false: F of a
    // proposition named ALSEx prints as FALSEx, which reads back as false
    // followed by x.
    bool
    falsely_joined(const ltl::formula* operand)
    {
      auto* p = dynamic_cast<const ltl::atomic_prop*>(operand);
      if (!p || !ltl::is_bare_proposition(p->prop_name()))
        return false;
      std::string head = p->prop_name().substr(0, 4);
      for (char& c : head)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return head == "alse";
    }

    // The printer writes timed operators without blanks ("aU[x<=3]b") and
    // some names bare that the scanner reads otherwise (a proposition
    // named U, xor or a[b]): that is its documented output, kept as it is.
    // Formulas without those read back.
    bool
    printed_as_input(const ltl::formula* f)
    {
      using namespace ltl;
      if (auto* p = dynamic_cast<const atomic_prop*>(f))
        {
          const std::string& n = p->prop_name();
          if (!is_bare_proposition(n))
            return true;
          if (n == "U" || n == "R" || n == "V" || n == "W" || n == "M"
              || n == "xor")
            return false;
          return n.find_first_of("[]") == std::string::npos;
        }
      if (dynamic_cast<const constant*>(f))
        return true;
      if (auto* u = dynamic_cast<const unop*>(f))
        return u->operation() != unop::Finish
          && !(u->operation() == unop::F && falsely_joined(u->operand()))
          && printed_as_input(u->operand());
      if (auto* b = dynamic_cast<const binop*>(f))
        return printed_as_input(b->left_operand())
          && printed_as_input(b->right_operand());
      if (auto* m = dynamic_cast<const multop*>(f))
        {
          for (unsigned i = 0; i < m->operand_count(); ++i)
            if (!printed_as_input(m->operand(i)))
              return false;
          return true;
        }
      return false;
    }

    void
    check_reads_back(const ltl::formula* f, bool full_parens)
    {
      std::string printed = ltl::formula_text(f, full_parens);
      ltl::parse_diagnostic_list diagnostics;
      held_formula again(ltl::parse_formula_text(printed, diagnostics));
      if (!diagnostics.empty())
        fail("the printed formula " + printed + " does not parse: "
             + describe(diagnostics.front()));
      if (again.get() != f)
        fail("the printed formula " + printed + " reads back as "
             + (again ? ltl::formula_text(again.get()) : "nothing"));
    }
  }

  void
  parse_target(const std::uint8_t* data, std::size_t size)
  {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::size_t read = text.find('\0') == std::string::npos
      ? text.size() : text.find('\0');
    const std::size_t live = live_formula_nodes();
    {
      ltl::parse_diagnostic_list diagnostics;
      held_formula f(ltl::parse_formula_text(text, diagnostics));
      if (!f && diagnostics.empty())
        fail("no formula and no diagnostic");
      check_spans(diagnostics, read);
      std::ostringstream printed;
      if (ltl::print_parse_diagnostics(printed, text, diagnostics)
          == diagnostics.empty())
        fail("the diagnostics printer misreports what it printed");

      {
        muted_streams quiet;
        ltl::parse_diagnostic_list traced;
        held_formula g(ltl::parse_formula_text(
            text, traced, ltl::default_environment::singleton(), true));
        if (g != f)
          fail("traces changed the formula");
        check_same_diagnostics(diagnostics, traced);
      }

      if (f && printed_as_input(f.get()))
        {
          check_reads_back(f.get(), false);
          check_reads_back(f.get(), true);
        }
    }
    if (live_formula_nodes() != live)
      fail("the parse left formula nodes behind");
  }
}
