/*
 * Tests the text printers formula_text and formula_spin_text, with is_bare_proposition,
 * print_formula, print_formula_spin and write_debug_text, on hand-built formulas. The cases cover
 * quoting names that would not read back, parentheses around composite operands and under the
 * full-parentheses flag, operator spellings in both syntaxes, and timed operators with the clocks
 * that printing assigns. They also cover clock atoms, automaton operators, and F before names
 * starting with "alse", which are parsed back to check the round trip. Each reference taken with
 * prop, intern or share is released by a formula_holder or an explicit release call.
 */
#include "ltlast/allnodes.hh"
#include "ltlast/formula_holder.hh"
#include "ltlvisit/tostring.hh"
#include "parser/default_environment.hh"
#include "parser/parse.hh"

#include "support/formulas.hh"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

using namespace vesk::ltl;

namespace
{
  using vesk::test::prop;

  // Wraps tbinop::intern so a literal constraint string can be passed directly.
  formula*
  timed(tbinop::operation_kind op, std::string spec, formula* l, formula* r)
  {
    return tbinop::intern(op, spec, l, r);
  }
}

// Not bare: names read as F, G or X applied to a name, constants in any letter case, a leading
// digit, ".", " ", "-" and the empty name. Brackets, underscores, a lone "U" and names that only
// begin with true or false stay bare.
TEST(is_bare_proposition, quotes_names_that_would_not_read_back)
{
  struct
  {
    const char* name;
    bool bare;
  } cases[] = {
    {"Fx", false}, {"Go", false}, {"X1", false}, {"True", false},
    {"FALSE", false}, {"tRuE", false}, {"1a", false}, {"a.b", false},
    {"", false}, {"a b", false}, {"-a", false},
    {"f", true}, {"x1", true}, {"p[3]", true}, {"_a", true}, {"U", true},
    {"trueish", true}, {"falsey", true}, {"a]b[", true},
  };
  // The name is streamed so a failure shows which row broke.
  for (const auto& c : cases)
    EXPECT_EQ(is_bare_proposition(c.name), c.bare) << '"' << c.name << '"';
}

// Names that are not bare are wrapped in double quotes. The full-parentheses flag adds parentheses
// around the quotes; bare names print as they are.
TEST(formula_text, quotes_propositions_that_are_not_bare)
{
  for (const char* name : {"Fx", "Go", "X1", "True", "1a", "a.b", ""})
    {
      formula_holder p(prop(name));
      EXPECT_EQ(formula_text(p.get()), std::string("\"") + name + "\"");
      EXPECT_EQ(formula_text(p.get(), true),
                std::string("(\"") + name + "\")");
    }
  for (const char* name : {"f", "x1", "p[3]", "_a", "U"})
    {
      formula_holder p(prop(name));
      EXPECT_EQ(formula_text(p.get()), name);
    }
}

// Constants print as 1 and 0; with full parentheses, true prints as (1).
TEST(formula_text, constants)
{
  EXPECT_EQ(formula_text(constant::true_node()), "1");
  EXPECT_EQ(formula_text(constant::false_node()), "0");
  EXPECT_EQ(formula_text(constant::true_node(), true), "(1)");
}

TEST(formula_text, parenthesises_composite_operands_only)
{
  formula* a = prop("a");
  formula* b = prop("b");
  // intern takes over the references passed to it, so every operand goes through share(), and each
  // prop made with prop is released once at 294-296.
  formula_holder u(binop::intern(binop::U, a->share(), b->share()));
  // Created after a U b, so it comes second in an And.
  formula* c = prop("c");
  formula_holder conj(multop::intern(multop::And, u->share(), c->share()));
  formula_holder not_and(unop::intern(unop::Not,
                            multop::intern(multop::And, a->share(),
                                           b->share())));
  // The vec form builds one three-operand And, which prints flat as a & b & c.
  formula_holder abc(multop::intern(multop::And,
                          new multop::vec{a->share(), b->share(),
                                          c->share()}));
  formula_holder abc_in_binop(binop::intern(binop::Implies, abc->share(),
                                  a->share()));
  formula_holder fa(unop::intern(unop::F, a->share()));
  formula_holder x1(unop::intern(unop::X, constant::true_node()));
  formula_holder f0(unop::intern(unop::F, constant::false_node()));
  formula_holder g_of_u(unop::intern(unop::G, u->share()));
  formula_holder not_fa_u(binop::intern(binop::U, fa->share(), b->share()));
  // Timed operators print with no spaces, for example 1U[x<=5]a. Inside the Or at 264 the whole
  // operator is enclosed in parentheses and printed after b.
  formula_holder timed_u(timed(tbinop::TU_LEQ, "x<=5", constant::true_node(),
                     a->share()));
  formula_holder timed_in_or(multop::intern(multop::Or, timed_u->share(),
                                  b->share()));
  formula_holder tsr(timed(tbinop::TSR_GT, "y>3", a->share(), b->share()));
  // A spec that starts with a comparison gets an x in front: "<2" prints as R[x<2]. "z1>=0" and
  // "y>3" already name a clock and print unchanged.
  formula_holder tr(timed(tbinop::TR_LT, "<2", a->share(), b->share()));
  formula_holder tsu(timed(tbinop::TSU_GEQ, "z1>=0", a->share(), b->share()));

  struct
  {
    const formula* f;
    const char* text;
  } cases[] = {
    {u.get(), "a U b"},
    {conj.get(), "(a U b) & c"},
    {not_and.get(), "!(a & b)"},
    {abc.get(), "a & b & c"},
    {abc_in_binop.get(), "(a & b & c) => a"},
    {fa.get(), "Fa"},
    {x1.get(), "X(1)"},
    {f0.get(), "F(0)"},
    {g_of_u.get(), "G(a U b)"},
    {not_fa_u.get(), "Fa U b"},
    {timed_u.get(), "1U[x<=5]a"},
    {timed_in_or.get(), "b | (1U[x<=5]a)"},
    {tsr.get(), "aSR[y>3]b"},
    {tr.get(), "aR[x<2]b"},
    {tsu.get(), "aSU[z1>=0]b"},
  };
  // The debug text goes with any failure, to tell the rows apart.
  for (const auto& c : cases)
    EXPECT_EQ(formula_text(c.f), c.text) << c.f->debug_text();

  a->release();
  b->release();
  c->release();
}

// Each row gives both spellings: Implies becomes !a || b in spin text, and R becomes V.
TEST(formula_text, binary_operator_spellings)
{
  formula* a = prop("a");
  formula* b = prop("b");
  struct
  {
    binop::operation_kind op;
    const char* text;
    const char* spin;
  } cases[] = {
    {binop::Implies, "a => b", "!a || b"},
    {binop::U, "a U b", "a U b"},
    {binop::R, "a R b", "a V b"},
    {binop::W, "a W b", "a W b"},
    {binop::M, "a M b", "a M b"},
  };
  for (const auto& c : cases)
    {
      formula_holder f(binop::intern(c.op, a->share(), b->share()));
      EXPECT_EQ(formula_text(f.get()), c.text);
      EXPECT_EQ(formula_spin_text(f.get()), c.spin);
    }
  // Xor and Equiv store their operands in their own order: read it back.
  for (auto op : {binop::Xor, binop::Equiv})
    {
      formula_holder f(binop::intern(op, a->share(), b->share()));
      // Each text is compared with the operands read back from the node, so the test does not
      // depend on the stored order.
      const binop* node = static_cast<const binop*>(f.get());
      std::string l = formula_text(node->left_operand());
      std::string r = formula_text(node->right_operand());
      if (op == binop::Xor)
        {
          EXPECT_EQ(formula_text(f.get()), l + " ^ " + r);
          // Spin text has no xor or equivalence, so both expand into a disjunction of two
          // conjunctions that each use every operand.
          EXPECT_EQ(formula_spin_text(f.get()),
                    "(!" + l + " && " + r + ") || (" + l + " && !" + r + ")");
        }
      else
        {
          EXPECT_EQ(formula_text(f.get()), l + " <=> " + r);
          EXPECT_EQ(formula_spin_text(f.get()),
                    "(" + l + " && " + r + ") || (!" + l + " && !" + r + ")");
        }
    }
  a->release();
  b->release();
}

// Full parentheses enclose every operand, atoms included. The Or prints b before X(a), and the Not
// encloses its whole operand in both modes.
TEST(formula_text, full_parentheses)
{
  formula* a = prop("a");
  formula* b = prop("b");
  formula_holder u(binop::intern(binop::U, a->share(), b->share()));
  formula_holder xa(unop::intern(unop::X, a->share()));
  formula_holder xa_or_b(multop::intern(multop::Or, xa->share(), b->share()));
  formula_holder x1(unop::intern(unop::X, constant::true_node()));
  formula_holder not_u(unop::intern(unop::Not, u->share()));

  EXPECT_EQ(formula_text(u.get(), true), "(a) U (b)");
  EXPECT_EQ(formula_text(xa.get(), true), "X(a)");
  EXPECT_EQ(formula_text(xa_or_b.get(), true), "(b) | (X(a))");
  EXPECT_EQ(formula_text(x1.get(), true), "X(1)");
  EXPECT_EQ(formula_text(not_u.get(), true), "!((a) U (b))");
  EXPECT_EQ(formula_text(not_u.get()), "!(a U b)");
  a->release();
  b->release();
}

TEST(formula_text, finish_operator)
{
  // finish always encloses its operand, so under the full flag the atom gets a second pair:
  // finish((a)).
  formula_holder f(unop::intern(unop::Finish, prop("a")));
  EXPECT_EQ(formula_text(f.get()), "finish(a)");
  EXPECT_EQ(formula_spin_text(f.get()), "finish(a)");
  formula_holder g(multop::intern(multop::And, f->share(), prop("b")));
  EXPECT_EQ(formula_text(g.get(), true), "(finish((a))) & (b)");
}

TEST(formula_text, timed_next_allocates_its_clock)
{
  // t is not held: its reference passes to the timed_next node, and n releases both.
  formula* t = timed(tbinop::TU_LEQ, "x<=5", prop("a"), prop("b"));
  formula_holder n(timed_next::intern(t));
  // The printed clock names count from zero, so the remaining checks stop if a clock was already
  // counted.
  ASSERT_EQ(clock_count, 0);
  // The first print gives the operator clock x0 and writes it into the constraint as x<=5-x0.
  EXPECT_EQ(formula_text(n.get()), "aU[x<=5-x0]b");
  EXPECT_EQ(clock_count, 1);
  // Printing again reuses the clock.
  EXPECT_EQ(formula_text(n.get()), "aU[x<=5-x0]b");
  EXPECT_EQ(clock_count, 1);

  // A second clock named x is x1; below the top the whole is enclosed.
  formula* t2 = timed(tbinop::TSR_GT, "x>2", prop("c"), prop("d"));
  formula_holder n2(timed_next::intern(t2));
  formula_holder both(multop::intern(multop::And, n->share(), n2->share()));
  EXPECT_EQ(formula_text(both.get()), "(aU[x<=5-x0]b) & (cSR[x>2-x1]d)");
  // Spin text uses && but the same clock names and parentheses.
  EXPECT_EQ(formula_spin_text(both.get()), "(aU[x<=5-x0]b) && (cSR[x>2-x1]d)");
}

TEST(formula_text, clock_atoms)
{
  formula* t = timed(tbinop::TU_LEQ, "x<=5", prop("a"), prop("b"));
  tbinop* node = static_cast<tbinop*>(t);
  // Clocks are given in call order: t gets x0 and t2 gets x1.
  node->allocate_clock();
  formula* t2 = timed(tbinop::TU_LT, "x<3", prop("a"), prop("b"));
  static_cast<tbinop*>(t2)->allocate_clock();
  formula_holder reset(static_cast<tbinop*>(t2)->reset_formula());
  formula_holder constraint(node->constraint_formula());
  EXPECT_EQ(formula_text(reset.get()), "reset(x1)");
  // A constraint atom prints as a quoted name with the clock substituted, as x0<=5.
  EXPECT_EQ(formula_text(constraint.get()), "\"x0<=5\"");
  // Never parenthesised, even when asked for.
  EXPECT_EQ(formula_text(constraint.get(), true), "\"x0<=5\"");
  // t and t2 are not in holders, so they are released here; reset and constraint are held.
  t->release();
  t2->release();
}

TEST(formula_spin_text, operators)
{
  formula* a = prop("a");
  formula* b = prop("b");
  formula_holder gfa(unop::intern(unop::G, unop::intern(unop::F, a->share())));
  formula_holder x1(unop::intern(unop::X, constant::true_node()));
  formula_holder f1(unop::intern(unop::F, constant::true_node()));
  formula_holder nota(unop::intern(unop::Not, a->share()));
  formula_holder ab(multop::intern(multop::Or, a->share(), b->share()));
  // imp is not held: its reference moves into the And at 420, which is then written with the
  // implication expanded and parenthesised.
  formula* imp = binop::intern(binop::Implies, a->share(), b->share());
  formula_holder imp_in_and(multop::intern(multop::And, imp, prop("c")));
  formula_holder timed_u(timed(tbinop::TSU_GT, "y>7", a->share(), b->share()));
  formula_holder timed_r(timed(tbinop::TR_LEQ, "<=2", a->share(), b->share()));

  EXPECT_EQ(formula_spin_text(gfa.get()), "[]<>a");
  EXPECT_EQ(formula_spin_text(x1.get()), "X(1)");
  EXPECT_EQ(formula_spin_text(x1.get(), true), "X(1)");
  EXPECT_EQ(formula_spin_text(f1.get()), "<>1");
  EXPECT_EQ(formula_spin_text(nota.get()), "!a");
  EXPECT_EQ(formula_spin_text(ab.get()), "a || b");
  EXPECT_EQ(formula_spin_text(imp_in_and.get()), "(!a || b) && c");
  // Spin text prints the spec as given, with no x added, unlike the input syntax at 267.
  EXPECT_EQ(formula_spin_text(timed_u.get()), "aSU[>7]b");
  EXPECT_EQ(formula_spin_text(timed_r.get()), "aR[<=2]b");
  EXPECT_EQ(formula_spin_text(gfa.get(), true), "[](<>(a))");
  std::ostringstream os;
  // The stream passed in is returned, so writes can be chained.
  EXPECT_EQ(&print_formula_spin(gfa.get(), os), &os);
  EXPECT_EQ(os.str(), "[]<>a");
  a->release();
  b->release();
}

// A unary operator below another one: parentheses around it only with
// full_parens, around its operand where the operand would not read back
// (X of a constant in both syntaxes, F of a name read as false in the
// input syntax only) or always (finish).
TEST(formula_text, unary_operators_below_the_top)
{
  formula_holder not_not(
    unop::intern(unop::Not, unop::intern(unop::Not, prop("a"))));
  formula_holder not_finish(
    unop::intern(unop::Not, unop::intern(unop::Finish, prop("a"))));
  formula_holder not_x1(
    unop::intern(unop::Not, unop::intern(unop::X, constant::true_node())));
  // The parentheses after F come from the name starting with "alsex"; spin text writes <>alsex
  // without them.
  formula_holder not_f_alse(
    unop::intern(unop::Not, unop::intern(unop::F, prop("alsex"))));
  formula_holder g_false(
    unop::intern(unop::G, unop::intern(unop::F, constant::false_node())));
  struct
  {
    const formula* f;
    const char* text;
    const char* full;
    const char* spin;
    const char* spin_full;
  } cases[] = {
    {not_not.get(), "!!a", "!(!(a))", "!!a", "!(!(a))"},
    {not_finish.get(), "!finish(a)", "!(finish((a)))", "!finish(a)",
     "!(finish((a)))"},
    {not_x1.get(), "!X(1)", "!(X(1))", "!X(1)", "!(X(1))"},
    {not_f_alse.get(), "!F(alsex)", "!(F(alsex))", "!<>alsex",
     "!(<>(alsex))"},
    {g_false.get(), "GF(0)", "G(F(0))", "[]<>0", "[](<>(0))"},
  };
  for (const auto& c : cases)
    {
      // Each failure is tagged with the row's plain text.
      SCOPED_TRACE(c.text);
      EXPECT_EQ(formula_text(c.f), c.text);
      EXPECT_EQ(formula_text(c.f, true), c.full);
      EXPECT_EQ(formula_spin_text(c.f), c.spin);
      EXPECT_EQ(formula_spin_text(c.f, true), c.spin_full);
    }
}

TEST(write_debug_text, writes_the_node_debug_text)
{
  // write_debug_text matches debug_text exactly, while print_formula writes the input syntax.
  formula_holder f(unop::intern(unop::Not, prop("a")));
  std::ostringstream os;
  EXPECT_EQ(&write_debug_text(os, f.get()), &os);
  EXPECT_EQ(os.str(), f->debug_text());
  std::ostringstream os2;
  EXPECT_EQ(&print_formula(f.get(), os2), &os2);
  EXPECT_EQ(os2.str(), "!a");
}

TEST(formula_text, automaton_operators)
{
  // The automaton is shared, and its name is what the operator prints.
  auto automaton = std::make_shared<nfa>();
  automaton->rename("seq");
  formula* a = prop("a");
  formula* b = prop("b");
  // b and a are passed without share, so the vector takes over the references prop returned and
  // nothing is released by hand. Operands print in vector order.
  formula_holder op(
    automatop::intern(automaton, new automatop::vec{b, a}, true));
  // The negation is not shown.
  EXPECT_EQ(formula_text(op.get()), "seq(b,a)");
  EXPECT_EQ(formula_spin_text(op.get()), "seq(b,a)");
  formula_holder u(binop::intern(binop::U, op->share(), prop("c")));
  // Inside U the automaton operator is enclosed in parentheses; under the full flag each of its
  // operands is enclosed too.
  EXPECT_EQ(formula_text(u.get()), "(seq(b,a)) U c");
  EXPECT_EQ(formula_text(u.get(), true), "(seq((b),(a))) U (c)");
}

// A capital F followed by "alse" reads as the constant false whatever
// follows, so F of such a proposition is written with parentheses; every
// text must read back as the formula printed.
TEST(formula_text, f_before_a_name_starting_with_alse_reads_back)
{
  struct
  {
    const char* name;
    const char* text;
  } cases[] = {
    {"ALSESU", "F(ALSESU)"}, {"alse", "F(alse)"}, {"Alsex", "F(Alsex)"},
    {"als", "Fals"},         {"balse", "Fbalse"},
  };
  for (const auto& c : cases)
    {
      formula_holder f(unop::intern(unop::F, prop(c.name)));
      std::string text = formula_text(f.get());
      EXPECT_EQ(text, c.text);
      parse_diagnostic_list diagnostics;
      // Parsing the text must give no diagnostics and the very same interned node, compared by
      // pointer.
      formula_holder back(parse_formula_text(text, diagnostics));
      EXPECT_TRUE(diagnostics.empty()) << text;
      EXPECT_EQ(back.get(), f.get()) << text;
      // G never starts a constant: no parentheses there.
      formula_holder g(unop::intern(unop::G, prop(c.name)));
      EXPECT_EQ(formula_text(g.get()), std::string("G") + c.name);
    }
}
