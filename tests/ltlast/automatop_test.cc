/*
 * Tests automatop, an interned formula node that applies an nfa to a list of operand formulas, and
 * formula_tree templates, which become formulas once their numbered leaves are replaced by
 * arguments. Interning is checked for sharing, for its flag and for operand order, and
 * instantiation for its result, the argument count it needs, constant leaves and the references it
 * gives back when an index is out of range. A final pair of cases covers nfa states, edges and
 * arity, and the assertions on misuse.
 */
#include "ltlast/allnodes.hh"
#include "ltlast/formula_tree.hh"
#include "parser/default_environment.hh"

#include "support/death.hh"
#include "support/formulas.hh"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

using namespace vesk::ltl;
using vesk::test::prop;
using namespace vesk::ltl::formula_tree;

TEST(automatop, interning_by_automaton_flag_and_operands)
{
  auto a = std::make_shared<nfa>();
  a->rename("A");
  formula* p = prop("p");
  formula* q = prop("q");
  // intern takes the heap vector and the references made by share(); the flag true prints as a
  // leading "!".
  formula* f1 = automatop::intern(a, new automatop::vec{p->share(), q->share()}, true);
  formula* f2 = automatop::intern(a, new automatop::vec{p->share(), q->share()}, true);
  formula* f3 = automatop::intern(a, new automatop::vec{p->share(), q->share()}, false);
  formula* f4 = automatop::intern(a, new automatop::vec{q->share(), p->share()}, true);
  EXPECT_EQ(f1, f2);
  EXPECT_NE(f1, f3);
  EXPECT_NE(f1, f4); // operands are neither sorted nor flattened
  EXPECT_EQ(f1->debug_text(), "!A(AP(p), AP(q))");
  EXPECT_EQ(f3->debug_text(), "A(AP(p), AP(q))");
  // f1 and f2 are one node, so three nodes are alive: f1, f3 and f4.
  EXPECT_EQ(automatop::live_count(), 3u);
  EXPECT_EQ(dynamic_cast<automatop*>(f1)->automaton(), a);
  // f1 and f2 are the same node, but each intern call returned a reference of its own, so it is
  // released twice.
  for (formula* f : {f1, f2, f3, f4, p, q})
    f->release();
  EXPECT_EQ(automatop::live_count(), 0u);
  // Each node held the nfa through the shared_ptr; once all are gone only a holds it.
  EXPECT_EQ(a.use_count(), 1);
}

TEST(automatop, instantiate_template)
{
  formula* a = prop("a");
  formula* b = prop("b");
  std::vector<formula*> args{a, b};
  // A leaf with a number of zero or more is an argument index: 0 stands for a and 1 for b.
  auto u = std::make_shared<node_binop>(binop::U, std::make_shared<node_atomic>(0),
                                        std::make_shared<node_atomic>(1));
  formula* f = instantiate_template(u.get(), args);
  formula* expected = binop::intern(binop::U, a->share(), b->share());
  // Instantiation interns its result, so it is the very node built by hand.
  EXPECT_EQ(f, expected);
  // The count is the highest index plus one: indices 0 and 1 need 2 arguments.
  EXPECT_EQ(argument_count(u.get()), 2u);

  auto bad = std::make_shared<node_unop>(unop::X, std::make_shared<node_atomic>(2));
  // Index 2 with two arguments throws, yet the template still asks for 3.
  EXPECT_THROW(instantiate_template(bad.get(), args), std::out_of_range);
  EXPECT_EQ(argument_count(bad.get()), 3u);

  auto consts = std::make_shared<node_multop>(multop::Or,
                                              std::make_shared<node_atomic>(-1),
                                              std::make_shared<node_atomic>(-1));
  // Negative leaves are constants, not arguments, so no argument is needed.
  EXPECT_EQ(argument_count(consts.get()), 0u);
  // Leaves -1 stand for true, so their Or is true.
  EXPECT_EQ(instantiate_template(consts.get(), args), constant::true_node());
  auto f_false = std::make_shared<node_unop>(unop::F, std::make_shared<node_atomic>(-2));
  formula* ff = instantiate_template(f_false.get(), args);
  // A -2 leaf stands for false, and F over it is kept as it is.
  EXPECT_EQ(ff->debug_text(), "unop(F, constant(0))");
  ff->release();

  for (formula* g : {f, expected, a, b})
    g->release();
  EXPECT_EQ(binop::live_count(), 0u);
  EXPECT_EQ(unop::live_count(), 0u);
}

// A template whose argument number is out of range raises only once some
// of its other operands are built: those must be given back, whatever the
// node that holds them.
TEST(automatop, failed_instantiation_gives_back_built_operands)
{
  formula* a = prop("a");
  std::vector<formula*> args{a};
  auto arg = [](int i) { return std::make_shared<node_atomic>(i); };
  auto next_a = std::make_shared<node_unop>(unop::X, arg(0));
  auto automaton = std::make_shared<nfa>();
  auto operands_of_nfa = std::make_shared<node_nfa>();
  operands_of_nfa->automaton = automaton;
  // With one argument, index 3 is out of range after X a is built.
  operands_of_nfa->children = {next_a, arg(0), arg(3)};
  const std::vector<std::pair<const char*, node_ptr>> cases{
      {"binop", std::make_shared<node_binop>(binop::U, arg(4), next_a)},
      {"multop", std::make_shared<node_multop>(multop::And, arg(4), next_a)},
      {"nfa", operands_of_nfa},
      {"nested",
       std::make_shared<node_unop>(
           unop::G, std::make_shared<node_binop>(
                        binop::R, std::make_shared<node_multop>(
                                      multop::Or, arg(7), arg(0)),
                        next_a))},
  };
  // Each case throws after building X a; a's count must come back to this value.
  const auto before = dynamic_cast<ref_formula*>(a)->reference_count();
  for (const auto& [name, t] : cases)
    {
      SCOPED_TRACE(name);
      EXPECT_THROW(instantiate_template(t.get(), args), std::out_of_range);
      EXPECT_EQ(dynamic_cast<ref_formula*>(a)->reference_count(), before);
      EXPECT_EQ(unop::live_count(), 0u);
      EXPECT_EQ(binop::live_count(), 0u);
      EXPECT_EQ(multop::live_count(), 0u);
      EXPECT_EQ(automatop::live_count(), 0u);
    }
  a->release();
}

TEST(automatop, nfa_states_edges_and_arity)
{
  nfa n;
  auto lbl = std::make_shared<node_unop>(unop::F, std::make_shared<node_atomic>(1));
  n.add_edge(3, 5, lbl);
  // With no initial state set, the first edge's source becomes initial.
  EXPECT_EQ(n.state_number(n.initial_state()), 3);
  // The label uses index 1, so it needs 2 arguments.
  EXPECT_EQ(n.label_arity(), 2u);
  EXPECT_TRUE(n.has_no_final_state());
  n.mark_final(5);
  // mark_final gives the nfa its first final state.
  EXPECT_FALSE(n.has_no_final_state());
  const nfa::state* s3 = n.initial_state();
  auto it = n.transitions_begin(s3);
  ASSERT_NE(it, n.transitions_end(s3));
  EXPECT_TRUE(n.is_final_state(it->dst));
  EXPECT_FALSE(n.is_final_state(s3));
  // State 3 has exactly one outgoing edge.
  EXPECT_EQ(++it, n.transitions_end(s3));
  n.set_initial(7);
  // set_initial replaces the state chosen by the first edge.
  EXPECT_EQ(n.state_number(n.initial_state()), 7);
}

TEST(automatop_death, contract_violations_assert)
{
  // A null automaton stops on an assertion.
  EXPECT_DEATH(automatop::intern(nullptr, new automatop::vec{prop("p")}, false),
               vesk::test::failed_assertion(
                 "automatop.cc",
                 "nfa != 0"));
  // An nfa with no edge has no initial state to give.
  EXPECT_DEATH(nfa().initial_state(),
               vesk::test::failed_assertion("nfa.cc", "0"));
  nfa n;
  nfa::state other;
  // A state that n did not create has no number in it.
  EXPECT_DEATH(n.state_number(&other),
               vesk::test::failed_assertion_in("nfa.cc", "nfa::state_number"));
}
