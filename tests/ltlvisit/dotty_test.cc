/*
 * Checks that write_formula_dot draws a formula as a Graphviz digraph. Nodes are numbered in the
 * order they are first reached, leaves are drawn as boxes, and a subformula reached twice is
 * declared once while each edge to it is still written. The drawing helper captures the output and
 * checks that the call returns the very stream it was given. Each test releases every reference it
 * takes. Timed operators are drawn with their bounds, and drawing an automaton operator ends on an
 * assertion.
 */
#include "ltlast/allnodes.hh"
#include "ltlvisit/dotty.hh"
#include "parser/default_environment.hh"

#include "support/death.hh"
#include "support/formulas.hh"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

using namespace vesk::ltl;

namespace
{
  using vesk::test::prop;

  std::string
  drawing(const formula* f)
  {
    std::ostringstream os;
    // Comparing addresses checks that the function returns its own argument, which is what lets
    // callers chain further writes onto it.
    EXPECT_EQ(&write_formula_dot(os, f), &os);
    return os.str();
  }
}

TEST(write_formula_dot, a_single_proposition)
{
  formula* a = prop("a b\"");
  // Names go in unchanged, neither quoted nor escaped.
  EXPECT_EQ(drawing(a), "digraph G {\n"
                        "  0 [label=\"a b\"\", shape=box];\n"
                        "}\n");
  // Drops the one reference that prop handed over.
  a->release();
}

TEST(write_formula_dot, shared_operands_are_drawn_once)
{
  formula* a = prop("a");
  // Each share() adds a reference that U takes over, so a keeps its own reference and releases it
  // at the end.
  formula* u = binop::intern(binop::U, a->share(), a->share());
  // The first edge to a is written before a is declared as node 1, and the second edge only points
  // back to it.
  EXPECT_EQ(drawing(u), "digraph G {\n"
                        "  0 [label=\"U\"];\n"
                        "  0 -> 1;\n"
                        "  1 [label=\"a\", shape=box];\n"
                        "  0 -> 1;\n"
                        "}\n");
  formula* f = multop::intern(multop::And, a->share(),
                              unop::intern(unop::Not, a->share()));
  // Numbering goes on in visit order: Not becomes 2, and its edge reuses the number 1 already
  // given to a.
  EXPECT_EQ(drawing(f), "digraph G {\n"
                        "  0 [label=\"And\"];\n"
                        "  0 -> 1;\n"
                        "  1 [label=\"a\", shape=box];\n"
                        "  0 -> 2;\n"
                        "  2 [label=\"Not\"];\n"
                        "  2 -> 1;\n"
                        "}\n");
  u->release();
  f->release();
  a->release();
}

TEST(write_formula_dot, labels)
{
  formula* a = prop("a");
  std::string spec = "y>2";
  formula* t = tbinop::intern(tbinop::TSR_GT, spec, constant::true_node(),
                              unop::intern(unop::X, constant::false_node()));
  // Before any clock exists, the timed label shows the operator and the comparison without a clock
  // name; the constants print as 1 and 0.
  EXPECT_EQ(drawing(t), "digraph G {\n"
                        "  0 [label=\"SR[>2]\"];\n"
                        "  0 -> 1;\n"
                        "  1 [label=\"1\", shape=box];\n"
                        "  0 -> 2;\n"
                        "  2 [label=\"X\"];\n"
                        "  2 -> 3;\n"
                        "  3 [label=\"0\", shape=box];\n"
                        "}\n");
  formula* e = binop::intern(binop::Implies, a->share(),
                             multop::intern(multop::Or, a->share(),
                                            prop("b")));
  // The a under Or is the a under Implies, so node 1 has edges from both 0 and 2.
  EXPECT_EQ(drawing(e), "digraph G {\n"
                        "  0 [label=\"Implies\"];\n"
                        "  0 -> 1;\n"
                        "  1 [label=\"a\", shape=box];\n"
                        "  0 -> 2;\n"
                        "  2 [label=\"Or\"];\n"
                        "  2 -> 1;\n"
                        "  2 -> 3;\n"
                        "  3 [label=\"b\", shape=box];\n"
                        "}\n");

  tbinop* timed = static_cast<tbinop*>(t);
  // A clock has to be allocated before the reset and constraint atoms exist; their labels then
  // name it, here y0 and y0>2.
  timed->allocate_clock();
  formula* reset = timed->reset_formula();
  formula* constraint = timed->constraint_formula();
  // The And takes over both returned references, so releasing atoms at the end frees them too.
  formula* atoms = multop::intern(multop::And, reset, constraint);
  EXPECT_EQ(drawing(atoms), "digraph G {\n"
                            "  0 [label=\"And\"];\n"
                            "  0 -> 1;\n"
                            "  1 [label=\"y0\", shape=box];\n"
                            "  0 -> 2;\n"
                            "  2 [label=\"y0>2\", shape=box];\n"
                            "}\n");
  atoms->release();
  e->release();
  t->release();
  a->release();
}

TEST(write_formula_dot, timed_next_draws_its_operator_s_operands)
{
  std::string spec = "x<=5";
  formula* a = prop("a");
  formula* t = tbinop::intern(tbinop::TU_LEQ, spec, a->share(), prop("b"));
  // timed_next takes over t's reference, so only n and a are released here.
  formula* n = timed_next::intern(t);
  ASSERT_EQ(clock_count, 0);
  // The operator inside timed next is drawn directly, and its label now names the clock x0, which
  // did not exist before the call.
  EXPECT_EQ(drawing(n), "digraph G {\n"
                        "  0 [label=\"U[<=(-x0)+5]\"];\n"
                        "  0 -> 1;\n"
                        "  1 [label=\"a\", shape=box];\n"
                        "  0 -> 2;\n"
                        "  2 [label=\"b\", shape=box];\n"
                        "}\n");
  // Drawing allocated the clock.
  EXPECT_EQ(clock_count, 1);
  n->release();
  a->release();
}

TEST(write_formula_dot_death, automaton_operators_cannot_be_drawn)
{
  auto automaton = std::make_shared<nfa>();
  // An automaton operator over an empty nfa is enough to reach the assertion in the drawing code.
  formula* f = automatop::intern(automaton, new automatop::vec{prop("a")},
                                 false);
  std::ostringstream os;
  EXPECT_DEATH(write_formula_dot(os, f),
               vesk::test::failed_assertion("dotty.cc", "0"));
  f->release();
}
