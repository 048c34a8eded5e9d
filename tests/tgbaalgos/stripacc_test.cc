/*
 * Tests remove_acceptance, which copies an automaton into a state-based sba_explicit_number with
 * no acceptance conditions. Random inputs must keep all their transitions, an initial state
 * without transitions yields no state, and a hand-built case checks that acceptance marks
 * disappear, that the state with a successor is accepting and the one without is not.
 */
#include "random_inputs.hh"
#include "support/automata.hh"
#include "support/formula_reader.hh"
#include "support/lasso.hh"
#include "tgba/tgbaexplicit.hh"
#include "tgbaalgos/stripacc.hh"

#include <gtest/gtest.h>

#include <memory>

using namespace vesk;
using test::graph_automaton;

TEST(stripacc, random_automata_keep_their_transitions_without_acceptance)
{
  bdd_dict dict;
  test::ab_props props;
  for (unsigned seed = 0; seed < 12; ++seed)
    {
      auto a = test::random_input(dict, props, seed, 1 + seed % 7, 0.3f,
                                  seed % 4);
      auto g = test::as_graph(a.get());
      {
        std::unique_ptr<sba_explicit_number> s(remove_acceptance(g.get()));
        test::expect_same_transitions(g.get(), s.get(), false);
        EXPECT_EQ(s->number_of_acceptance_conditions(), 0u);
      }
      EXPECT_EQ(g->live(), 0) << seed;
    }
}

TEST(stripacc, no_transition_from_the_initial_state_gives_no_state)
{
  bdd_dict dict;
  graph_automaton g(&dict, 0, {});
  std::unique_ptr<sba_explicit_number> s(remove_acceptance(&g));
  // An empty edge list is expected to give a copy with zero states.
  EXPECT_EQ(s->state_count(), 0u);
  EXPECT_EQ(g.live(), 0);
}

TEST(stripacc, copies_become_state_based_without_acceptance)
{
  bdd_dict dict;
  int owner;
  bdd a = test::prop_var(dict, "a", &owner);
  bdd f = test::acc_var(dict, "f", &owner);
  // Two transitions that differ only by acceptance; state 1 has no
  // successor.
  graph_automaton g(&dict, 0, {{0, 0, a, f}, {0, 0, a}, {0, 1, !a, f}}, f, !f);
  std::unique_ptr<sba_explicit_number> s(remove_acceptance(&g));
  test::automaton_walk w = test::walk(s.get());
  // Both a loops survive even though they differ only by acceptance.
  ASSERT_EQ(w.edges.size(), 3u);
  for (const test::edge& e : w.edges)
    EXPECT_EQ(e.acc, bddfalse);
  ASSERT_EQ(w.states.size(), 2u);
  EXPECT_TRUE(s->is_accepting_state(w.states[0]));
  EXPECT_FALSE(s->is_accepting_state(w.states[1]));
  // Infinite runs are all accepting now.
  test::lasso_word aa{{{{"a", true}}}, 0};
  EXPECT_TRUE(test::accepts(s.get(), aa));
  dict.release_all_vars_of(&owner);
}
