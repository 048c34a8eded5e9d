/*
 * Checks the proxy that moves acceptance from transitions onto states. Each proxy state pairs a
 * wrapped state with the acceptance carried by the transition that entered it, so one wrapped
 * state reached by a marked and an unmarked transition becomes two states. The tests build small
 * graph automata, wrap them, walk successors, release every state they obtain, and then use live()
 * to check what the wrapped automaton still holds. A randomized test compares accepted lasso words
 * against the wrapped automaton, and death tests check that states made by another automaton trip
 * assertions.
 */
#include "ltlast/constant.hh"
#include "support/automata.hh"
#include "support/death.hh"
#include "support/lasso.hh"
#include "tgba/bdddict.hh"
#include "tgba/tgbasgba.hh"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace vesk;
using test::graph_automaton;

namespace
{
  TEST(tgba_sgba_proxy, acceptance_moves_onto_the_entered_state)
  {
    bdd_dict d;
    int owner;
    bdd a = test::prop_var(d, "a", &owner);
    bdd c = test::acc_var(d, "c", &owner);
    graph_automaton g(&d, 0, {{0, 1, a, c}, {0, 1, !a}, {1, 0, bddtrue, c}},
                      c, !c);
    // g takes a claim on the variables registered for owner; releasing owner's claim next leaves c
    // held by g alone for as long as g needs it.
    d.claim_all_vars_of(&owner, &g);
    d.release_all_vars_of(&owner);
    {
      tgba_sgba_proxy v(&g, true);
      EXPECT_EQ(v.all_acceptance_conditions(), c);
      EXPECT_EQ(v.negated_acceptance_conditions(), !c);
      state* i = v.initial_state();
      // No transition entered the initial state, so it carries no acceptance.
      EXPECT_EQ(v.state_acceptance(i), bddfalse);
      EXPECT_EQ(v.state_to_string(i), "s0");
      std::unique_ptr<tgba_succ_iterator> it(v.successors(i));
      it->to_first();
      // The first successor follows the edge 0->1 on a marked c, giving s1 paired with c.
      state* x = it->destination();
      EXPECT_EQ(it->transition_condition(), a);
      EXPECT_EQ(it->transition_acceptance(), c);
      it->to_next();
      // The second follows the unmarked edge 0->1 on !a, giving s1 with no acceptance.
      state* y = it->destination();
      // Asking for the destination twice yields two separate states that must compare and hash
      // equal.
      state* z = it->destination();
      it.reset();
      EXPECT_EQ(v.state_acceptance(x), c);
      EXPECT_EQ(v.state_to_string(x), "s1 {Acc[c]}");
      EXPECT_EQ(v.state_acceptance(y), bddfalse);
      EXPECT_EQ(v.state_to_string(y), "s1");
      // One wrapped state entered two ways: two states.
      EXPECT_NE(x->compare(y), 0);
      EXPECT_EQ(y->compare(z), 0);
      EXPECT_EQ(y->hash_value(), z->hash_value());
      state* copy = x->duplicate();
      EXPECT_EQ(copy->compare(x), 0);
      EXPECT_EQ(v.state_acceptance(copy), c);
      // The letters leaving s0 are a and !a, whose union is bddtrue.
      EXPECT_EQ(v.condition_union(i), bddtrue);
      // Every state obtained from the proxy, the duplicate included, is released once.
      for (state* s : {i, x, y, z, copy})
        s->release();
    }
    // The wrapped automaton's own cache keeps one copy.
    EXPECT_EQ(g.live(), 1);
  }

  TEST(tgba_sgba_proxy, emulates_one_condition_only_when_asked)
  {
    bdd_dict d;
    int owner;
    bdd a = test::prop_var(d, "a", &owner);
    graph_automaton g(&d, 0, {{0, 0, a}, {0, 1, !a}});
    // The true constant is the formula under which an emulated acceptance variable is registered.
    ltl::formula* t = ltl::constant::true_node();
    {
      tgba_sgba_proxy v(&g, true);
      // g has no acceptance conditions and emulation is requested, so the proxy registers a
      // variable for the true formula in its own name.
      ASSERT_TRUE(d.holds_acceptance_var(t, &v));
      bdd e = bdd_ithvar(d.acc_map.at(t));
      EXPECT_EQ(v.all_acceptance_conditions(), e);
      EXPECT_EQ(v.negated_acceptance_conditions(), !e);
      EXPECT_EQ(v.number_of_acceptance_conditions(), 1u);
      state* i = v.initial_state();
      EXPECT_EQ(v.state_acceptance(i), e);
      // The emulated condition prints as Acc[1], and even the initial state carries it.
      EXPECT_EQ(v.state_to_string(i), "s0 {Acc[1]}");
      std::unique_ptr<tgba_succ_iterator> it(v.successors(i));
      for (it->to_first(); !it->done(); it->to_next())
        EXPECT_EQ(it->transition_acceptance(), e);
      it.reset();
      // Letters and variables stay the wrapped automaton's.
      EXPECT_EQ(v.condition_union(i), bddtrue);
      EXPECT_EQ(v.condition_variables(i), bdd_support(a));
      i->release();
    }
    {
      // Without the request, the proxy has no conditions and no state is marked.
      tgba_sgba_proxy v(&g, false);
      EXPECT_FALSE(d.holds_acceptance_var(t, &v));
      EXPECT_EQ(v.all_acceptance_conditions(), bddfalse);
      EXPECT_EQ(v.number_of_acceptance_conditions(), 0u);
      state* i = v.initial_state();
      EXPECT_EQ(v.state_acceptance(i), bddfalse);
      EXPECT_EQ(v.state_to_string(i), "s0");
      i->release();
    }
    // The wrapped automaton's own caches keep one copy per query.
    EXPECT_EQ(g.live(), 2);
    // Releasing only now keeps a registered while both proxies use g.
    d.release_all_vars_of(&owner);
  }

  // Emulation is only done for wrapped automata without conditions; here g's own c stays the only
  // one and nothing is registered for the true formula.
  TEST(tgba_sgba_proxy, never_emulates_with_acceptance_conditions)
  {
    bdd_dict d;
    int owner;
    bdd c = test::acc_var(d, "c", &owner);
    graph_automaton g(&d, 0, {{0, 0, bddtrue, c}}, c, !c);
    tgba_sgba_proxy v(&g, true);
    ltl::formula* t = ltl::constant::true_node();
    EXPECT_FALSE(d.holds_acceptance_var(t, &v));
    EXPECT_EQ(v.all_acceptance_conditions(), c);
    d.release_all_vars_of(&owner);
  }

  TEST(tgba_sgba_proxy, accepts_the_language_of_the_wrapped_automaton)
  {
    // The wrapped automata have zero, one or two acceptance conditions.
    static const std::vector<std::vector<std::string>> choices = {
      {}, {"c1"}, {"c1", "c2"}};
    // A fixed seed makes every round reproducible.
    std::mt19937 gen(8);
    test::word_agreement total;
    for (int round = 0; round < 60; ++round)
      {
        bdd_dict d;
        test::random_graph_shape shape;
        shape.states = 1 + gen() % 4;
        shape.acceptance = choices[gen() % 3];
        auto g = test::random_graph_automaton(gen, d, shape);
        {
          // Odd rounds ask for emulation, even rounds do not.
          tgba_sgba_proxy v(g.get(), round % 2);
          auto in_input = [&g](const test::lasso_word& w) {
            return test::accepts(g.get(), w);
          };
          test::word_agreement a =
            test::compare_on_random_words(gen, &v, 10, in_input);
          EXPECT_EQ(a.disagreements, 0) << "round " << round;
          total += a;
        }
        // Once the proxy is gone, the random automaton holds no states.
        EXPECT_EQ(g->live(), 0);
      }
    // Requiring more than 30 accepted words keeps the agreement from resting only on rejected
    // words.
    EXPECT_GT(total.accepted, 30);
  }

  TEST(tgba_sgba_proxy_death, foreign_states)
  {
    bdd_dict d;
    graph_automaton g(&d, 0, {{0, 0}});
    tgba_sgba_proxy v(&g, false);
    state* foreign = g.initial_state();
    state* i = v.initial_state();
    // Each query given a state not built by the proxy trips an assertion in tgbasgba.cc. Death
    // tests run in a child process, so the states below can still be released.
    EXPECT_DEATH(i->compare(foreign),
                 test::failed_assertion("tgbasgba.cc", "o"));
    EXPECT_DEATH(v.successors(foreign),
                 test::failed_assertion("tgbasgba.cc", "s"));
    EXPECT_DEATH(v.state_to_string(foreign),
                 test::failed_assertion("tgbasgba.cc", "s"));
    EXPECT_DEATH(v.condition_union(foreign),
                 test::failed_assertion("tgbasgba.cc", "s"));
    EXPECT_DEATH(v.condition_variables(foreign),
                 test::failed_assertion("tgbasgba.cc", "s"));
    EXPECT_DEATH(v.state_acceptance(foreign),
                 test::failed_assertion("tgbasgba.cc", "s"));
    i->release();
    foreign->release();
  }
}
