/*
 * Checks parse_formula_text: the formula it returns, the diagnostics and their column spans, how
 * it recovers from errors, precedence, timed operators, lookups in a given environment, the debug
 * trace, and whether printed formulas read back. Formulas are reference counted, so every test
 * releases what it parses. Because nodes are shared, one pointer comparison checks that two
 * formulas have the same structure.
 */
#include "ltlast/allnodes.hh"
#include "ltlvisit/tostring.hh"
#include "parser/declarative_environment.hh"
#include "parser/parse.hh"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace vesk::ltl;

namespace
{
  // A parse result reduced to plain strings, so that whole cases can be compared with one
  // EXPECT_EQ.
  struct parsed
  {
    // The formula's text, or "null".
    std::string text;
    // Each diagnostic as "[begin,end) message".
    std::vector<std::string> diagnostics;
  };

  // Parses text in env and renders each diagnostic's begin and end columns and its message. The
  // formula is turned into text before it is released, so nothing it returns holds a reference.
  parsed
  parse(const std::string& text, environment& env
        = default_environment::singleton())
  {
    parse_diagnostic_list list;
    formula* f = parse_formula_text(text, list, env);
    parsed result;
    result.text = f ? formula_text(f) : "null";
    for (const parse_diagnostic& d : list)
      {
        std::ostringstream os;
        os << '[' << d.span.begin.column << ',' << d.span.end.column << ") "
           << d.message;
        // Every test input is a single line, so a span on any other line would show that the
        // scanner counted lines wrongly.
        EXPECT_EQ(d.span.begin.line, 1u);
        EXPECT_EQ(d.span.end.line, 1u);
        result.diagnostics.push_back(os.str());
      }
    if (f)
      f->release();
    return result;
  }

  // The formula of a text that must parse cleanly; one reference.
  formula*
  parse_clean(const std::string& text)
  {
    // The caller owns the returned reference and must release it.
    parse_diagnostic_list list;
    formula* f = parse_formula_text(text, list);
    EXPECT_TRUE(list.empty()) << text;
    EXPECT_NE(f, nullptr) << text;
    return f;
  }

  using texts = std::vector<std::string>;
}

// Spans are half-open column ranges that start at 1. In "a &", the end of formula sits at [4,4)
// and the missing operand is blamed on the & at [3,4). When the right operand is missing, the
// whole operation is read as false, so "a & & b" gives 0 & b. An unclosed parenthesis keeps its
// contents, so "(a" gives a, while "(a b" becomes false. Trailing garbage is dropped after the
// first error.
TEST(parser, diagnostics_and_recovery)
{
  struct
  {
    const char* text;
    const char* formula;
    texts diagnostics;
  } cases[] = {
    {"a & b", "a & b", {}},
    {"a=0 & b=1", "!a & b", {}},
    {"", "null", {"[1,1) empty input"}},
    {"   ", "null", {"[4,4) empty input"}},
    {"a &", "0", {"[4,4) syntax error, unexpected end of formula",
                  "[3,4) missing right operand for \"and operator\""}},
    {"(a", "a", {"[1,3) missing closing parenthesis"}},
    {"((a", "a", {"[2,4) missing closing parenthesis",
                  "[1,4) missing closing parenthesis"}},
    {"((a)", "a", {"[1,5) missing closing parenthesis"}},
    {"(a b", "0",
     {"[4,5) syntax error, unexpected atomic proposition",
      "[1,5) missing closing parenthesis, treating this parenthetical "
      "block as false"}},
    {"a b", "a", {"[3,4) syntax error, unexpected atomic proposition",
                  "[3,4) ignoring trailing garbage"}},
    {"a b c", "a", {"[3,4) syntax error, unexpected atomic proposition",
                    "[3,6) ignoring trailing garbage"}},
    {")", "null", {"[1,2) syntax error, unexpected closing parenthesis",
                   "[1,2) could not parse anything sensible"}},
    {"(a b)", "0",
     {"[4,5) syntax error, unexpected atomic proposition",
      "[1,6) treating this parenthetical block as false"}},
    {"a & & b", "0 & b",
     {"[5,6) syntax error, unexpected and operator",
      "[3,4) missing right operand for \"and operator\""}},
    {"a U[x<=3]", "0",
     {"[10,10) syntax error, unexpected end of formula",
      "[3,10) missing right operand for \"TU_LEQ\""}},
    {"<>[<=2]", "0",
     {"[8,8) syntax error, unexpected end of formula",
      "[1,8) missing right operand for \"OP_TF_LEQ\""}},
    {"F[<=5] a", "0",
     {"[2,3) syntax error, unexpected $undefined",
      "[1,2) missing right operand for \"sometimes operator\"",
      "[2,9) ignoring trailing garbage"}},
    {"a )", "a", {"[3,4) syntax error, unexpected closing parenthesis",
                  "[3,4) ignoring trailing garbage"}},
    {"a=0=1", "!a", {"[4,6) syntax error, unexpected positive suffix",
                     "[4,6) ignoring trailing garbage"}},
    {"=1", "null", {"[1,3) syntax error, unexpected positive suffix",
                    "[1,3) could not parse anything sensible"}},
    {"a U b ) & c", "a U b",
     {"[7,8) syntax error, unexpected closing parenthesis",
      "[7,12) ignoring trailing garbage"}},
    {"G (a | ) & b", "G(0) & b",
     {"[8,9) syntax error, unexpected closing parenthesis",
      "[6,7) missing right operand for \"or operator\""}},
    {"X", "0", {"[2,2) syntax error, unexpected end of formula",
                "[1,2) missing right operand for \"next operator\""}},
    {"()", "0", {"[3,3) syntax error, unexpected end of formula",
                 "[1,3) missing right operand for \"next operator\""}},
  };
  for (const auto& c : cases)
    {
      // Each case uses the default environment; the text is quoted in the failure message so that
      // blank inputs stay visible.
      parsed p = parse(c.text);
      EXPECT_EQ(p.text, c.formula) << '"' << c.text << '"';
      EXPECT_EQ(p.diagnostics, c.diagnostics) << '"' << c.text << '"';
    }
}

// The second diagnostic names the operator whose right operand is missing and spans that
// operator's token. For example, "a U[<=1]" starts the token at column 3, and it is six characters
// long, so the span is [3,9). Timed operators are named as the strings show.
TEST(parser, missing_right_operand_names_each_operator)
{
  struct
  {
    const char* text;
    const char* name;
    unsigned begin;
    unsigned end;
  } cases[] = {
    {"a &", "and operator", 3, 4},
    {"a ||", "or operator", 3, 5},
    {"a xor", "xor operator", 3, 6},
    {"a -->", "implication operator", 3, 6},
    {"a <->", "equivalent operator", 3, 6},
    {"a U", "until operator", 3, 4},
    {"a V", "release operator", 3, 4},
    {"a W", "weak until operator", 3, 4},
    {"a M", "strong release operator", 3, 4},
    {"<>", "sometimes operator", 1, 3},
    {"[]", "always operator", 1, 3},
    {"X", "next operator", 1, 2},
    {"~", "not operator", 1, 2},
    {"<>[<=1]", "OP_TF_LEQ", 1, 8},
    {"<>[x<1]", "OP_TF_LT", 1, 8},
    {"<>[>=1]", "OP_TF_GEQ", 1, 8},
    {"<>[>1]", "OP_TF_GT", 1, 7},
    {"[][<=1]", "OP_TG_LEQ", 1, 8},
    {"[][<1]", "OP_TG_LT", 1, 7},
    {"[][>=1]", "OP_TG_GEQ", 1, 8},
    {"[][>1]", "OP_TG_GT", 1, 7},
    {"<+>[<=1]", "OP_TSF_LEQ", 1, 9},
    {"<+>[<1]", "OP_TSF_LT", 1, 8},
    {"<+>[>=1]", "OP_TSF_GEQ", 1, 9},
    {"<+>[>1]", "OP_TSF_GT", 1, 8},
    {"[+][<=1]", "OP_TSG_LEQ", 1, 9},
    {"[+][<1]", "OP_TSG_LT", 1, 8},
    {"[+][>=1]", "OP_TSG_GEQ", 1, 9},
    {"[+][>1]", "OP_TSG_GT", 1, 8},
    {"a U[<=1]", "TU_LEQ", 3, 9},
    {"a U[>=1]", "TU_GEQ", 3, 9},
    {"a U[<1]", "TU_LT", 3, 8},
    {"a U[>1]", "TU_GT", 3, 8},
    {"a R[<=1]", "TR_LEQ", 3, 9},
    {"a R[>=1]", "TR_GEQ", 3, 9},
    {"a R[<1]", "TR_LT", 3, 8},
    {"a R[>1]", "TR_GT", 3, 8},
    {"a SU[<=1]", "TSU_LEQ", 3, 10},
    {"a SU[>=1]", "TSU_GEQ", 3, 10},
    {"a SU[<1]", "TSU_LT", 3, 9},
    {"a SU[>1]", "TSU_GT", 3, 9},
    {"a SR[<=1]", "TSR_LEQ", 3, 10},
    {"a SR[>=1]", "TSR_GEQ", 3, 10},
    {"a SR[<1]", "TSR_LT", 3, 9},
    {"a SR[>1]", "TSR_GT", 3, 9},
  };
  for (const auto& c : cases)
    {
      parsed p = parse(c.text);
      // The first diagnostic is the syntax error at the end of the formula; only the second is
      // checked against the case.
      ASSERT_EQ(p.diagnostics.size(), 2u) << c.text;
      std::ostringstream expected;
      expected << '[' << c.begin << ',' << c.end
               << ") missing right operand for \"" << c.name << '"';
      EXPECT_EQ(p.diagnostics[1], expected.str()) << c.text;
      // The operation missing its operand is replaced by false, as in the recovery cases.
      EXPECT_EQ(p.text, "0") << c.text;
    }
}

// Each case checks both the expected grouping and the rejected one, so a parse that merely matched
// some formula cannot pass. The cases show that & binds tighter than ^, which binds tighter than
// |. Implication and equivalence share one left-associative level. Binary temporal operators,
// timed or not, are left-associative with one another, and unary operators bind tighter than all
// of them.
TEST(parser, precedence_and_associativity)
{
  // Nodes are unique, so the same structure is the same pointer.
  struct
  {
    const char* text;
    const char* same_as;
    const char* not_as;
  } cases[] = {
    {"a U b U c", "(a U b) U c", "a U (b U c)"},
    {"a | b & c ^ d", "a | ((b & c) ^ d)", "(a | b) & (c ^ d)"},
    {"a -> b <-> c", "(a -> b) <-> c", "a -> (b <-> c)"},
    {"a <-> b -> c", "(a <-> b) -> c", "a <-> (b -> c)"},
    {"a -> b -> c", "(a -> b) -> c", "a -> (b -> c)"},
    {"a -> b | c", "a -> (b | c)", "(a -> b) | c"},
    {"a | b ^ c", "a | (b ^ c)", "(a | b) ^ c"},
    {"a ^ b & c", "a ^ (b & c)", "(a ^ b) & c"},
    {"a U b R c", "(a U b) R c", "a U (b R c)"},
    {"a W b M c", "(a W b) M c", "a W (b M c)"},
    {"a U b & c", "(a U b) & c", "a U (b & c)"},
    {"F a U b", "(F a) U b", "F (a U b)"},
    {"!a & b", "(!a) & b", "!(a & b)"},
    {"X a W b", "(X a) W b", "X (a W b)"},
    {"a U[x<=1] b U c", "(a U[x<=1] b) U c", "a U[x<=1] (b U c)"},
    {"a U b SR[>2] c", "(a U b) SR[>2] c", "a U (b SR[>2] c)"},
    {"a & b R[y<3] c", "a & (b R[y<3] c)", "(a & b) R[y<3] c"},
    {"<>[<=1] a U b", "(<>[<=1] a) U b", "<>[<=1] (a U b)"},
    {"[+][>=4] a & b", "([+][>=4] a) & b", "[+][>=4] (a & b)"},
    {"()a", "X a", "a"},
    {"G F a", "G (F a)", "F a"},
  };
  for (const auto& c : cases)
    {
      // All three references are released below, including when the pointers differ.
      formula* f = parse_clean(c.text);
      formula* same = parse_clean(c.same_as);
      formula* other = parse_clean(c.not_as);
      EXPECT_EQ(f, same) << c.text;
      EXPECT_NE(f, other) << c.text;
      f->release();
      same->release();
      other->release();
    }
}

TEST(parser, operands_are_created_left_to_right)
{
  // And and Or order their operands by creation, so the texts read back
  // in the order they were written.
  for (const char* text : {"c | (b & a)", "(b & a) | c", "b & a", "z & y & x"})
    EXPECT_EQ(parse(text).text, text);
}

// The infix form gives a tbinop that carries its spec text. Each prefix form gives a tbinop with a
// constant left operand: <> and <+> give true with an until kind, while [] and [+] give false with
// a release kind. A spec written without a clock name, as in [][<=2], comes back with x in front
// of it.
TEST(parser, timed_operators)
{
  formula* f = parse_clean("a U[x<=3] b");
  const tbinop* t = dynamic_cast<const tbinop*>(f);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->operation(), tbinop::TU_LEQ);
  EXPECT_EQ(t->spec_text(), "x<=3");
  EXPECT_EQ(formula_text(t->left_operand()), "a");
  EXPECT_EQ(formula_text(t->right_operand()), "b");
  f->release();

  struct
  {
    const char* text;
    tbinop::operation_kind kind;
    const char* spec;
    const formula* left;
  } prefixes[] = {
    {"<>[x<5] a", tbinop::TU_LT, "x<5", constant::true_node()},
    {"[][<=2] a", tbinop::TR_LEQ, "x<=2", constant::false_node()},
    {"<+>[y>=7] a", tbinop::TSU_GEQ, "y>=7", constant::true_node()},
    {"[+][z1>0] a", tbinop::TSR_GT, "z1>0", constant::false_node()},
  };
  for (const auto& c : prefixes)
    {
      formula* g = parse_clean(c.text);
      const tbinop* u = dynamic_cast<const tbinop*>(g);
      ASSERT_NE(u, nullptr) << c.text;
      EXPECT_EQ(u->operation(), c.kind) << c.text;
      EXPECT_EQ(u->spec_text(), c.spec) << c.text;
      // Constant nodes are shared, so the left operand is compared by pointer.
      EXPECT_EQ(u->left_operand(), c.left) << c.text;
      EXPECT_EQ(formula_text(u->right_operand()), "a") << c.text;
      g->release();
    }
}

TEST(parser, the_text_ends_at_its_first_nul)
{
  // The string is six characters long with a NUL after a; parsing reads only "a".
  EXPECT_EQ(parse(std::string("a\0 & b", 6)).text, "a");
}

TEST(parser, two_parses_of_one_text_agree)
{
  // A parse ends after an operand; the next one must not start there, or
  // "Ub" would read as until b.
  for (const char* text : {"Ub", "X1", "a & Ub"})
    {
      parsed first = parse(text);
      parsed second = parse(text);
      EXPECT_EQ(first.text, second.text) << text;
      EXPECT_EQ(first.diagnostics, second.diagnostics) << text;
      // The second parse must be clean as well, so each text still reads as it did the first time.
      EXPECT_TRUE(second.diagnostics.empty()) << text;
    }
}

// Only a and b are declared. The unknown name c is reported at its own span and then treated as a
// failed operand. Alone it leaves nothing, so the result is null. As the right operand of &, the
// and turns to 0. Inside parentheses, the block becomes false. In "c=1 | b", the whole input [1,8)
// is given up.
TEST(parser, unknown_propositions)
{
  declarative_environment env;
  env.add_name("a");
  env.add_name("b");
  struct
  {
    const char* text;
    const char* formula;
    texts diagnostics;
  } cases[] = {
    {"a & b", "a & b", {}},
    {"c", "null",
     {"[1,2) unknown atomic proposition `c' in environment "
      "`declarative environment'",
      "[1,2) could not parse anything sensible"}},
    {"a & c", "0",
     {"[5,6) unknown atomic proposition `c' in environment "
      "`declarative environment'",
      "[3,4) missing right operand for \"and operator\""}},
    {"c=1 | b", "null",
     {"[1,2) unknown atomic proposition `c' in environment "
      "`declarative environment'",
      "[1,8) could not parse anything sensible"}},
    {"(c=0)", "0",
     {"[2,3) unknown atomic proposition `c' in environment "
      "`declarative environment'",
      "[1,6) treating this parenthetical block as false"}},
  };
  for (const auto& c : cases)
    {
      parsed p = parse(c.text, env);
      EXPECT_EQ(p.text, c.formula) << c.text;
      EXPECT_EQ(p.diagnostics, c.diagnostics) << c.text;
    }
}

TEST(parser, traces)
{
  parse_diagnostic_list list;
  testing::internal::CaptureStderr();
  // The final true turns on the parser's debug trace, which goes to standard error.
  formula* f = parse_formula_text("a b", list, default_environment::singleton(),
                                  true);
  std::string trace = testing::internal::GetCapturedStderr();
  f->release();
  // The trace is compared verbatim, so any change to the grammar or its tables changes this
  // expected text.
  EXPECT_EQ(trace,
            "Starting parse\n"
            "Entering state 0\n"
            "Reading a token: Next token is token \"atomic proposition\" "
            "(1.1: a)\n"
            "Shifting token \"atomic proposition\" (1.1: a)\n"
            "Entering state 7\n"
            "Reading a token: Next token is token \"atomic proposition\" "
            "(1.3: b)\n"
            "Reducing stack by rule 5 (line 146):\n"
            "   $1 = token \"atomic proposition\" (1.1: a)\n"
            "-> $$ = nterm subformula (1.1: )\n"
            "Stack now 0\n"
            "Entering state 28\n"
            "Next token is token \"atomic proposition\" (1.3: b)\n"
            "Shifting token error (1.3: )\n"
            "Entering state 75\n"
            "Next token is token \"atomic proposition\" (1.3: b)\n"
            "Error: discarding token \"atomic proposition\" (1.3: b)\n"
            "Error: popping token error (1.3: )\n"
            "Shifting token error (1.3: )\n"
            "Entering state 75\n"
            "Reading a token: Next token is token \"end of formula\" "
            "(1.4-3: )\n"
            "Shifting token \"end of formula\" (1.4-3: )\n"
            "Entering state 106\n"
            "Reducing stack by rule 3 (line 131):\n"
            "   $1 = nterm subformula (1.1: )\n"
            "   $2 = token error (1.3: )\n"
            "   $3 = token \"end of formula\" (1.4-3: )\n");
  testing::internal::CaptureStderr();
  // A later parse without the flag prints nothing, so tracing does not stay on after a traced
  // parse.
  parse("a");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Each case only needs its line to appear somewhere in the trace. This pins particular rules,
// spans and token values without fixing the whole trace.
TEST(parser, trace_lines)
{
  struct
  {
    const char* text;
    const char* line;
  } cases[] = {
    {"#", "Next token is token $undefined (1.1: )\n"},
    {"#", "Reducing stack by rule 2 (line 125):\n"},
    {"", "Reducing stack by rule 4 (line 137):\n"},
    {"a=1", "Reducing stack by rule 6 (line 163):\n"},
    {"a=0", "Reducing stack by rule 7 (line 180):\n"},
    {"(a", "Reducing stack by rule 12 (line 209):\n"},
    {"(#", "Reducing stack by rule 13 (line 214):\n"},
    {"a & b", "Reducing stack by rule 14 (line 220):\n"},
    {"a & b", "-> $$ = nterm subformula (1.1-5: )\n"},
    {"<>[<=2] a", "   $1 = token OP_TF_LEQ (1.1-7: <=2)\n"},
    {"<>[<=2] a", "Reducing stack by rule 40 (line 272):\n"},
    {"a SR[>1]", "Reducing stack by rule 103 (line 398):\n"},
    {"a U[x<=2] b", "Stack now 0 28 86\n"},
  };
  for (const auto& c : cases)
    {
      parse_diagnostic_list list;
      testing::internal::CaptureStderr();
      formula* f = parse_formula_text(c.text, list,
                                      default_environment::singleton(), true);
      std::string trace = testing::internal::GetCapturedStderr();
      if (f)
        f->release();
      // On failure the whole trace is printed, so the line that was expected can be compared with
      // what came out.
      EXPECT_NE(trace.find(c.line), std::string::npos)
        << c.text << " gives\n" << trace;
    }
}

TEST(parser, printed_formulas_read_back)
{
  // Timed operators print without blanks, so a proposition written right
  // before one would merge with its first letter ("aU[x<=5]b" reads as the
  // word aU): their left operands here are not propositions.  Names such
  // as U print bare and would read back as operators: none here either.
  for (const char* text :
       {"a & b | !c", "G F a -> (b U c) R d", "X true & F false",
        "(a ^ b) <-> (c W d) M e", "\"F x\" & \"true\" & \"1a\" & \"\"",
        "1 U[x<=5] b & <>[y<3] c | [][>=2] d", "p[3] SR[z1>7] q SU[<1] r",
        "<+>[<=4] a R[>0] [+][>9] b", "!(a=0 | b=1)", "X(a & X X 1)",
        "\"Fx\" & \"Go\" & X1 & u", "!!a"})
    {
      formula* f = parse_clean(text);
      // Both the minimal and the fully parenthesized printing must parse back to the very same
      // node.
      for (bool full_parens : {false, true})
        {
          std::string printed = formula_text(f, full_parens);
          formula* g = parse_clean(printed);
          EXPECT_EQ(f, g) << text << " printed as " << printed;
          g->release();
        }
      f->release();
    }
}
