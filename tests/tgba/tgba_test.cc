/*
 * Tests behaviour the tgba base gives every automaton, using the test graph_automaton. The
 * acceptance count is computed from the all-acceptance set once and cached. projected_state
 * returns a copy for the automaton itself and null for another. condition_union caches one state's
 * result at a time. transition_to_string is empty by default. The state functors order, compare
 * and hash by the states' own methods and assert on null.
 */
#include "misc/accconv.hh"
#include "support/automata.hh"
#include "support/death.hh"
#include "tgba/tgba.hh"

#include <gtest/gtest.h>

using namespace vesk;
using vesk::test::graph_automaton;

namespace
{
  TEST(tgba, no_acceptance_condition_counts_zero)
  {
    bdd_dict dict;
    graph_automaton a(&dict, 0, {});
    EXPECT_EQ(a.number_of_acceptance_conditions(), 0u);
  }

  TEST(tgba, acceptance_count_is_computed_once)
  {
    bdd_dict dict;
    bdd neg = bddtrue;
    // The variables are claimed under a placeholder owner first, then the
    // automaton takes them over.
    int placeholder;
    // neg becomes the conjunction of the negated acceptance variables c1, c2 and c3.
    for (const char* name : {"c1", "c2", "c3"})
      neg &= bdd_not(test::acc_var(dict, name, &placeholder));
    // acc_minterms_from_neg builds the all-acceptance set from neg, and neg is passed as well.
    graph_automaton a(&dict, 0, {}, acc_minterms_from_neg(neg), neg);
    // Handing the variables to a and then dropping the placeholder leaves a as their only owner.
    dict.claim_all_vars_of(&placeholder, &a);
    dict.release_all_vars_of(&placeholder);

    EXPECT_EQ(a.number_of_acceptance_conditions(), 3u);
    // all_queries counts how often the automaton was asked for its all-acceptance set, and the
    // second count reads the cached value.
    EXPECT_EQ(a.all_queries, 1);
    EXPECT_EQ(a.number_of_acceptance_conditions(), 3u);
    EXPECT_EQ(a.all_queries, 1);
  }

  TEST(tgba, projected_state_on_itself_and_on_a_stranger)
  {
    bdd_dict dict;
    graph_automaton a(&dict, 0, {});
    graph_automaton b(&dict, 0, {});
    state* s = a.initial_state();
    // Projecting onto the automaton itself gives a new state equal to s that the caller releases.
    state* p = a.projected_state(s, &a);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->compare(s), 0);
    EXPECT_EQ(a.projected_state(s, &b), nullptr);
    p->release();
    s->release();
    // live counts states not yet released, and both s and p were released.
    EXPECT_EQ(a.live(), 0);
  }

  TEST(tgba, condition_union_keeps_one_entry)
  {
    bdd_dict dict;
    int placeholder;
    bdd x = test::prop_var(dict, "x", &placeholder);
    bdd y = test::prop_var(dict, "y", &placeholder);
    // State 0 loops on y and goes to 1 on x; state 1 loops on !x.
    graph_automaton a(&dict, 0, {{0, 1, x}, {0, 0, y}, {1, 1, (!x)}});
    dict.claim_all_vars_of(&placeholder, &a);
    dict.release_all_vars_of(&placeholder);

    state* s0 = a.initial_state();
    state* s0_copy = s0->duplicate();
    EXPECT_EQ(a.condition_union(s0), x | y);
    // A duplicate of s0 compares equal, so the cached union is reused and union_computations stays
    // at 1.
    EXPECT_EQ(a.condition_union(s0_copy), x | y);
    EXPECT_EQ(a.union_computations, 1);

    tgba_succ_iterator* si = a.successors(s0, nullptr, nullptr);
    si->to_first();
    state* s1 = si->destination();
    delete si;
    // A different state replaces the cached entry.
    EXPECT_EQ(a.condition_union(s1), !x);
    EXPECT_EQ(a.union_computations, 2);
    EXPECT_EQ(a.condition_union(s0), x | y);
    // Only one entry is kept, so asking for s0 again recomputes.
    EXPECT_EQ(a.union_computations, 3);
    // x and y both occur on s0's transitions, and their support is written as their conjunction.
    EXPECT_EQ(a.condition_variables(s0), x & y);

    s0->release();
    s0_copy->release();
    s1->release();
    // The two cached copies belong to the automaton.
    EXPECT_EQ(a.live(), 2);
  }

  TEST(tgba, transition_to_string_is_empty_by_default)
  {
    bdd_dict dict;
    graph_automaton a(&dict, 0, {{0, 0}});
    state* s = a.initial_state();
    tgba_succ_iterator* si = a.successors(s, nullptr, nullptr);
    for (si->to_first(); !si->done(); si->to_next())
      EXPECT_EQ(a.transition_to_string(si), "");
    delete si;
    s->release();
  }

  TEST(state_functors, order_equality_and_hash_follow_the_states)
  {
    bdd_dict dict;
    graph_automaton a(&dict, 0, {});
    graph_automaton::numbered_state* s2 = nullptr;
    auto live = std::make_shared<int>(0);
    // Both states share the live counter, which their release brings back to zero.
    s2 = new graph_automaton::numbered_state(2, live);
    auto* s5 = new graph_automaton::numbered_state(5, live);
    state* s2b = s2->duplicate();
    EXPECT_TRUE(state_less_functor()(s2, s5));
    EXPECT_FALSE(state_less_functor()(s5, s2));
    EXPECT_TRUE(state_equal_functor()(s2, s2b));
    // Equal states must hash alike for hashed containers.
    EXPECT_EQ(state_hash_functor()(s2), state_hash_functor()(s2b));
    s2->release();
    s2b->release();
    s5->release();
    EXPECT_EQ(*live, 0);
  }

  TEST(state_functors_death, null_states_are_refused)
  {
    graph_automaton::numbered_state s(1, std::make_shared<int>(0));
    // Each functor asserts that its state pointers are not null before using them.
    EXPECT_DEATH(state_less_functor()(nullptr, &s),
                 test::failed_assertion("state.hh", "left"));
    EXPECT_DEATH(state_equal_functor()(nullptr, &s),
                 test::failed_assertion("state.hh", "left"));
    EXPECT_DEATH(state_hash_functor()(nullptr),
                 test::failed_assertion("state.hh", "that"));
  }
}
