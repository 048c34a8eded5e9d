/*
 * Tests the explicit automaton: the first state made becomes the initial one, and a state number
 * maps to one state. It also checks transition texts, mark counts, ordering and hashing across the
 * int range, and empty automata. Further cases refuse states of another class, keep referenced
 * states alive past their automaton, and check the per-thread order of shuffled successors.
 * destinations() takes ownership of an iterator, turns each destination's text back into its
 * number and releases every destination. reference_orders() redoes the expected shuffles with the
 * same Fisher-Yates draws from one std::mt19937.
 */
#include "fasttgba/fasttgba_explicit.hh"
#include "fasttgba/fasttgba_product.hh"
#include "support/death.hh"
#include "support/fast_automata.hh"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <random>
#include <thread>
#include <vector>

using namespace vesk;
using test::fast_tables;

namespace
{
  std::vector<int>
  destinations(const fasttgba& a, fasttgba_succ_iterator* it)
  {
    std::vector<int> res;
    for (it->to_first(); !it->done(); it->to_next())
      {
        const fasttgba_state* d = it->destination();
        res.push_back(std::stoi(a.state_to_string(d)));
        // Each destination carries a reference that must be released, or it would outlive the
        // test.
        d->release_reference();
      }
    delete it;
    return res;
  }

  // The order that Fisher-Yates gives with one generator seeded once and
  // then drawn from by successive shuffles.
  std::vector<std::vector<int>>
  reference_orders(unsigned seed, int n, int shuffles)
  {
    std::mt19937 gen(seed);
    std::vector<std::vector<int>> res;
    for (int k = 0; k < shuffles; ++k)
      {
        std::vector<int> order(n);
        for (int i = 0; i < n; ++i)
          order[i] = 100 + i;
        // Fisher-Yates from index 1 upward, swapping with a uniform index in [0, i]; the generator
        // is not reseeded between shuffles, so with n = 7 each shuffle draws 6 values following on
        // from the previous one.
        for (int i = 1; i < n; ++i)
          {
            std::uniform_int_distribution<int> draw(0, i);
            std::swap(order[i], order[draw(gen)]);
          }
        res.push_back(order);
      }
    return res;
  }

  // State 1 with transitions to 100, 101, ... in that order.
  std::unique_ptr<fasttgbaexplicit>
  fan(fast_tables& t, int n)
  {
    std::vector<test::fast_edge> edges;
    for (int i = 0; i < n; ++i)
      edges.push_back({1, 100 + i});
    return test::make_explicit(t, 1, edges);
  }
}

TEST(fasttgbaexplicit, first_state_made_is_initial_and_states_are_unique)
{
  fast_tables t;
  fasttgbaexplicit a(t.aps, t.accs);
  fast_explicit_state* s7 = a.make_state(7);
  a.make_state(2);
  EXPECT_EQ(a.make_state(7), s7);
  const fasttgba_state* init = a.initial_state();
  // State 7 is initial because it was made first, even though 2 was made after it.
  EXPECT_EQ(init, s7);
  EXPECT_EQ(a.state_to_string(init), "7");
  EXPECT_EQ(s7->get_strength(), UNCLASSIFIED_SCC);
  init->release_reference();

  fasttgbaexplicit b(t.aps, t.accs);
  // make_transition creates states 1 and 2, and 1, made first, becomes initial.
  b.make_transition(1, 2, cube(t.aps), markset(t.accs));
  const fasttgba_state* i = b.initial_state();
  EXPECT_EQ(b.state_to_string(i), "1");
  EXPECT_EQ(destinations(b, b.successors(i)), std::vector<int>{2});
  i->release_reference();
}

TEST(fasttgbaexplicit, transition_texts)
{
  fast_tables t;
  t.add_prop("a");
  t.add_prop("b");
  t.accs.register_name("P");
  t.accs.register_name("Q");
  // Two transitions from 1 to 2: the first labelled a and not b with mark 0, the second labelled a
  // with no mark.
  auto a = test::make_explicit(
    t, 1, {{1, 2, {{0, true}, {1, false}}, {0}}, {1, 2, {{0, true}}, {}}});
  const fasttgba_state* s = a->initial_state();
  std::unique_ptr<fasttgba_succ_iterator> it(a->successors(s));
  it->to_first();
  // The marks follow a literal backslash-n, each written as its index with the name in brackets.
  EXPECT_EQ(a->transition_to_string(it.get()), "a ! b \\nAcc { 0[P] }");
  it->to_next();
  EXPECT_EQ(a->transition_to_string(it.get()), "a ");
  it->to_next();
  EXPECT_TRUE(it->done());
  // Asking a finished iterator for a destination fails the !done() assertion.
  EXPECT_DEATH(it->destination(),
               test::failed_assertion("fasttgba_explicit.cc", "!done()"));
  s->release_reference();
  EXPECT_EQ(a->number_of_acceptance_marks(), 2u);
  EXPECT_TRUE(a->full_markset().all());
}

TEST(fasttgbaexplicit, full_markset_holds_the_marks_known_at_construction)
{
  // One acceptance name exists when the automaton is built; registering another later raises
  // number_of_acceptance_marks to 2 while full_markset keeps only the first.
  fast_tables t(0, 1);
  fasttgbaexplicit a(t.aps, t.accs);
  t.accs.register_name("later");
  EXPECT_EQ(a.full_markset().count(), 1u);
  EXPECT_EQ(a.number_of_acceptance_marks(), 2u);
}

TEST(fasttgbaexplicit, comparison_never_overflows)
{
  fast_tables t;
  fasttgbaexplicit a(t.aps, t.accs);
  // The extremes make differences such as INT_MAX - INT_MIN overflow an int; the test requires
  // only that compare_to's sign match the order of x and y.
  const int ids[] = {INT_MIN, -1, 0, 1, INT_MAX};
  for (int x : ids)
    for (int y : ids)
      {
        int c = a.make_state(x)->compare_to(a.make_state(y));
        EXPECT_EQ(c < 0, x < y) << x << " " << y;
        EXPECT_EQ(c > 0, x > y) << x << " " << y;
        EXPECT_EQ(fasttgba_state_ptr_equal()(a.make_state(x), a.make_state(y)),
                  x == y);
      }
  // The hash is the state number converted to size_t, so -3 wraps around.
  EXPECT_EQ(a.make_state(-3)->hash_value(), static_cast<std::size_t>(-3));
  EXPECT_DEATH(fasttgba_state_ptr_hash()(nullptr),
               test::failed_assertion("fasttgba_state.hh", "that"));
  EXPECT_DEATH(fasttgba_state_ptr_equal()(nullptr, a.make_state(0)),
               test::failed_assertion("fasttgba_state.hh", "left"));
}

TEST(fasttgbaexplicit, empty_states_and_empty_automata)
{
  fast_tables t;
  fasttgbaexplicit empty(t.aps, t.accs);
  // An automaton with no state has no initial state and fails an assertion.
  EXPECT_DEATH(empty.initial_state(),
               test::failed_assertion_in("fasttgba_explicit.cc",
                                         "fasttgbaexplicit::initial_state"));

  // Only state 1 exists and it has no edge, so both the ordinary and the shuffled iterator are
  // empty.
  auto a = test::make_explicit(t, 1, {});
  const fasttgba_state* s = a->initial_state();
  EXPECT_TRUE(destinations(*a, a->successors(s)).empty());
  EXPECT_TRUE(destinations(*a, a->shuffled_successors(s, 3)).empty());
  s->release_reference();
}

TEST(fasttgbaexplicit, states_of_another_class_are_refused)
{
  fast_tables t;
  auto a = test::make_explicit(t, 1, {{1, 1}});
  // A product state is not an explicit state, so handing one to the explicit automaton's iterators
  // must fail the assertion.
  fasttgba_product p(a.get(), a.get());
  const fasttgba_state* ps = p.initial_state();
  // delete releases the iterator in case the call returns instead of dying.
  EXPECT_DEATH(delete a->successors(ps),
               test::failed_assertion("fasttgba_explicit.cc", "s"));
  EXPECT_DEATH(delete a->shuffled_successors(ps, 1),
               test::failed_assertion("fasttgba_explicit.cc", "s"));
  ps->release_reference();
}

TEST(fasttgbaexplicit, a_referenced_state_survives_its_automaton)
{
  fast_tables t;
  auto a = test::make_explicit(t, 1, {{1, 2}});
  const fasttgba_state* s = a->initial_state();
  fasttgba_succ_iterator* it = a->successors(s);
  it->to_first();
  const fasttgba_state* d = it->destination();
  delete it;
  // s and d each hold a reference, so they must stay usable once the automaton is destroyed.
  a.reset();
  // ASan reports a use after free if either state went with the automaton.
  EXPECT_EQ(s->compare_to(d), -1);
  EXPECT_EQ(d->hash_value(), 2u);
  s->release_reference();
  d->release_reference();
}

TEST(fasttgbaexplicit, swarm_order_continues_one_sequence_per_thread)
{
  const int n = 7;
  // A thread whose first explicit iterator is shuffled takes its seed.
  std::thread first_shuffled([&] {
    fast_tables t;
    auto a = fan(t, n);
    const fasttgba_state* s = a->initial_state();
    auto expected = reference_orders(5, n, 3);
    // The first shuffled iterator in this thread fixes the seed at 5, and later shuffles continue
    // that sequence, as expected[1] and expected[2] show.
    EXPECT_EQ(destinations(*a, a->shuffled_successors(s, 5)), expected[0]);
    // Later seeds are ignored and ordinary iterators draw nothing.
    EXPECT_EQ(destinations(*a, a->successors(s)),
              (std::vector<int>{100, 101, 102, 103, 104, 105, 106}));
    EXPECT_EQ(destinations(*a, a->shuffled_successors(s, 99)), expected[1]);
    EXPECT_EQ(destinations(*a, a->shuffled_successors(s, 5)), expected[2]);
    s->release_reference();
  });
  // A thread whose first explicit iterator is ordinary is seeded with 0.
  std::thread first_ordinary([&] {
    fast_tables t;
    auto a = fan(t, n);
    const fasttgba_state* s = a->initial_state();
    // An ordinary iterator first fixes this thread's seed at 0, so the seed 5 passed later is
    // ignored.
    destinations(*a, a->successors(s));
    auto expected = reference_orders(0, n, 2);
    EXPECT_EQ(destinations(*a, a->shuffled_successors(s, 5)), expected[0]);
    EXPECT_EQ(destinations(*a, a->shuffled_successors(s, 5)), expected[1]);
    // The second shuffle differs from the first, showing that the sequence continues rather than
    // restarting.
    EXPECT_NE(expected[0], expected[1]);
    s->release_reference();
  });
  // Each thread builds its own tables and automaton, so the two threads' orders follow different
  // seeds.
  first_shuffled.join();
  first_ordinary.join();
}
