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

  formula*
  timed(tbinop::operation_kind op, std::string spec, formula* l, formula* r)
  {
    return tbinop::intern(op, spec, l, r);
  }

  // Holds the one reference of a formula built by a test.
  struct held
  {
    explicit held(formula* f) : f(f) {}
    ~held() { f->release(); }
    held(const held&) = delete;
    held& operator=(const held&) = delete;
    formula* f;
  };
}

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
  for (const auto& c : cases)
    EXPECT_EQ(is_bare_proposition(c.name), c.bare) << '"' << c.name << '"';
}

TEST(formula_text, quotes_propositions_that_are_not_bare)
{
  for (const char* name : {"Fx", "Go", "X1", "True", "1a", "a.b", ""})
    {
      held p(prop(name));
      EXPECT_EQ(formula_text(p.f), std::string("\"") + name + "\"");
      EXPECT_EQ(formula_text(p.f, true), std::string("(\"") + name + "\")");
    }
  for (const char* name : {"f", "x1", "p[3]", "_a", "U"})
    {
      held p(prop(name));
      EXPECT_EQ(formula_text(p.f), name);
    }
}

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
  held u(binop::intern(binop::U, a->share(), b->share()));
  // Created after a U b, so it comes second in an And.
  formula* c = prop("c");
  held conj(multop::intern(multop::And, u.f->share(), c->share()));
  held not_and(unop::intern(unop::Not,
                            multop::intern(multop::And, a->share(),
                                           b->share())));
  held abc(multop::intern(multop::And,
                          new multop::vec{a->share(), b->share(),
                                          c->share()}));
  held abc_in_binop(binop::intern(binop::Implies, abc.f->share(),
                                  a->share()));
  held fa(unop::intern(unop::F, a->share()));
  held x1(unop::intern(unop::X, constant::true_node()));
  held f0(unop::intern(unop::F, constant::false_node()));
  held g_of_u(unop::intern(unop::G, u.f->share()));
  held not_fa_u(binop::intern(binop::U, fa.f->share(), b->share()));
  held timed_u(timed(tbinop::TU_LEQ, "x<=5", constant::true_node(),
                     a->share()));
  held timed_in_or(multop::intern(multop::Or, timed_u.f->share(),
                                  b->share()));
  held tsr(timed(tbinop::TSR_GT, "y>3", a->share(), b->share()));
  held tr(timed(tbinop::TR_LT, "<2", a->share(), b->share()));
  held tsu(timed(tbinop::TSU_GEQ, "z1>=0", a->share(), b->share()));

  struct
  {
    const formula* f;
    const char* text;
  } cases[] = {
    {u.f, "a U b"},
    {conj.f, "(a U b) & c"},
    {not_and.f, "!(a & b)"},
    {abc.f, "a & b & c"},
    {abc_in_binop.f, "(a & b & c) => a"},
    {fa.f, "Fa"},
    {x1.f, "X(1)"},
    {f0.f, "F(0)"},
    {g_of_u.f, "G(a U b)"},
    {not_fa_u.f, "Fa U b"},
    {timed_u.f, "1U[x<=5]a"},
    {timed_in_or.f, "b | (1U[x<=5]a)"},
    {tsr.f, "aSR[y>3]b"},
    {tr.f, "aR[x<2]b"},
    {tsu.f, "aSU[z1>=0]b"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(formula_text(c.f), c.text) << c.f->debug_text();

  a->release();
  b->release();
  c->release();
}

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
      held f(binop::intern(c.op, a->share(), b->share()));
      EXPECT_EQ(formula_text(f.f), c.text);
      EXPECT_EQ(formula_spin_text(f.f), c.spin);
    }
  // Xor and Equiv store their operands in their own order: read it back.
  for (auto op : {binop::Xor, binop::Equiv})
    {
      held f(binop::intern(op, a->share(), b->share()));
      const binop* node = static_cast<const binop*>(f.f);
      std::string l = formula_text(node->left_operand());
      std::string r = formula_text(node->right_operand());
      if (op == binop::Xor)
        {
          EXPECT_EQ(formula_text(f.f), l + " ^ " + r);
          EXPECT_EQ(formula_spin_text(f.f),
                    "(!" + l + " && " + r + ") || (" + l + " && !" + r + ")");
        }
      else
        {
          EXPECT_EQ(formula_text(f.f), l + " <=> " + r);
          EXPECT_EQ(formula_spin_text(f.f),
                    "(" + l + " && " + r + ") || (!" + l + " && !" + r + ")");
        }
    }
  a->release();
  b->release();
}

TEST(formula_text, full_parentheses)
{
  formula* a = prop("a");
  formula* b = prop("b");
  held u(binop::intern(binop::U, a->share(), b->share()));
  held xa(unop::intern(unop::X, a->share()));
  held xa_or_b(multop::intern(multop::Or, xa.f->share(), b->share()));
  held x1(unop::intern(unop::X, constant::true_node()));
  held not_u(unop::intern(unop::Not, u.f->share()));

  EXPECT_EQ(formula_text(u.f, true), "(a) U (b)");
  EXPECT_EQ(formula_text(xa.f, true), "X(a)");
  EXPECT_EQ(formula_text(xa_or_b.f, true), "(b) | (X(a))");
  EXPECT_EQ(formula_text(x1.f, true), "X(1)");
  EXPECT_EQ(formula_text(not_u.f, true), "!((a) U (b))");
  EXPECT_EQ(formula_text(not_u.f), "!(a U b)");
  a->release();
  b->release();
}

TEST(formula_text, finish_operator)
{
  held f(unop::intern(unop::Finish, prop("a")));
  EXPECT_EQ(formula_text(f.f), "finish(a)");
  EXPECT_EQ(formula_spin_text(f.f), "finish(a)");
  held g(multop::intern(multop::And, f.f->share(), prop("b")));
  EXPECT_EQ(formula_text(g.f, true), "(finish((a))) & (b)");
}

TEST(formula_text, timed_next_allocates_its_clock)
{
  formula* t = timed(tbinop::TU_LEQ, "x<=5", prop("a"), prop("b"));
  held n(timed_next::intern(t));
  ASSERT_EQ(clock_count, 0);
  EXPECT_EQ(formula_text(n.f), "aU[x<=5-x0]b");
  EXPECT_EQ(clock_count, 1);
  // Printing again reuses the clock.
  EXPECT_EQ(formula_text(n.f), "aU[x<=5-x0]b");
  EXPECT_EQ(clock_count, 1);

  // A second clock named x is x1; below the top the whole is enclosed.
  formula* t2 = timed(tbinop::TSR_GT, "x>2", prop("c"), prop("d"));
  held n2(timed_next::intern(t2));
  held both(multop::intern(multop::And, n.f->share(), n2.f->share()));
  EXPECT_EQ(formula_text(both.f), "(aU[x<=5-x0]b) & (cSR[x>2-x1]d)");
  EXPECT_EQ(formula_spin_text(both.f), "(aU[x<=5-x0]b) && (cSR[x>2-x1]d)");
}

TEST(formula_text, clock_atoms)
{
  formula* t = timed(tbinop::TU_LEQ, "x<=5", prop("a"), prop("b"));
  tbinop* node = static_cast<tbinop*>(t);
  node->allocate_clock();
  formula* t2 = timed(tbinop::TU_LT, "x<3", prop("a"), prop("b"));
  static_cast<tbinop*>(t2)->allocate_clock();
  held reset(static_cast<tbinop*>(t2)->reset_formula());
  held constraint(node->constraint_formula());
  EXPECT_EQ(formula_text(reset.f), "reset(x1)");
  EXPECT_EQ(formula_text(constraint.f), "\"x0<=5\"");
  // Never parenthesised, even when asked for.
  EXPECT_EQ(formula_text(constraint.f, true), "\"x0<=5\"");
  t->release();
  t2->release();
}

TEST(formula_spin_text, operators)
{
  formula* a = prop("a");
  formula* b = prop("b");
  held gfa(unop::intern(unop::G, unop::intern(unop::F, a->share())));
  held x1(unop::intern(unop::X, constant::true_node()));
  held f1(unop::intern(unop::F, constant::true_node()));
  held nota(unop::intern(unop::Not, a->share()));
  held ab(multop::intern(multop::Or, a->share(), b->share()));
  formula* imp = binop::intern(binop::Implies, a->share(), b->share());
  held imp_in_and(multop::intern(multop::And, imp, prop("c")));
  held timed_u(timed(tbinop::TSU_GT, "y>7", a->share(), b->share()));
  held timed_r(timed(tbinop::TR_LEQ, "<=2", a->share(), b->share()));

  EXPECT_EQ(formula_spin_text(gfa.f), "[]<>a");
  EXPECT_EQ(formula_spin_text(x1.f), "X(1)");
  EXPECT_EQ(formula_spin_text(x1.f, true), "X(1)");
  EXPECT_EQ(formula_spin_text(f1.f), "<>1");
  EXPECT_EQ(formula_spin_text(nota.f), "!a");
  EXPECT_EQ(formula_spin_text(ab.f), "a || b");
  EXPECT_EQ(formula_spin_text(imp_in_and.f), "(!a || b) && c");
  EXPECT_EQ(formula_spin_text(timed_u.f), "aSU[>7]b");
  EXPECT_EQ(formula_spin_text(timed_r.f), "aR[<=2]b");
  EXPECT_EQ(formula_spin_text(gfa.f, true), "[](<>(a))");
  std::ostringstream os;
  EXPECT_EQ(&print_formula_spin(gfa.f, os), &os);
  EXPECT_EQ(os.str(), "[]<>a");
  a->release();
  b->release();
}

TEST(write_debug_text, writes_the_node_debug_text)
{
  held f(unop::intern(unop::Not, prop("a")));
  std::ostringstream os;
  EXPECT_EQ(&write_debug_text(os, f.f), &os);
  EXPECT_EQ(os.str(), f.f->debug_text());
  std::ostringstream os2;
  EXPECT_EQ(&print_formula(f.f, os2), &os2);
  EXPECT_EQ(os2.str(), "!a");
}

TEST(formula_text, automaton_operators)
{
  auto automaton = std::make_shared<nfa>();
  automaton->rename("seq");
  formula* a = prop("a");
  formula* b = prop("b");
  held op(automatop::intern(automaton, new automatop::vec{b, a}, true));
  // The negation is not shown.
  EXPECT_EQ(formula_text(op.f), "seq(b,a)");
  EXPECT_EQ(formula_spin_text(op.f), "seq(b,a)");
  held u(binop::intern(binop::U, op.f->share(), prop("c")));
  EXPECT_EQ(formula_text(u.f), "(seq(b,a)) U c");
  EXPECT_EQ(formula_text(u.f, true), "(seq((b),(a))) U (c)");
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
      formula_holder back(parse_formula_text(text, diagnostics));
      EXPECT_TRUE(diagnostics.empty()) << text;
      EXPECT_EQ(back.get(), f.get()) << text;
      // G never starts a constant: no parentheses there.
      formula_holder g(unop::intern(unop::G, prop(c.name)));
      EXPECT_EQ(formula_text(g.get()), std::string("G") + c.name);
    }
}
