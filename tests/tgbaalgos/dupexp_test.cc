/*
 * Tests copy_breadth_first and copy_depth_first, which copy the reachable part of an automaton
 * into a tgba_explicit_number and number its states in traversal order. Each overload that takes a
 * state_relation also records, for each copy state, a source state that the caller holds and must
 * release, as release_values does. The copiers table lets every test run both traversals.
 * graph_automaton's live count shows whether source states were given back.
 */
#include "random_inputs.hh"
#include "support/automata.hh"
#include "support/formula_reader.hh"
#include "tgba/tgbaexplicit.hh"
#include "tgbaalgos/dupexp.hh"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace vesk;
using test::graph_automaton;
using test::graph_edge;

namespace
{
  using copier = std::function<tgba_explicit_number*(const tgba*)>;
  using relation_copier =
    std::function<tgba_explicit_number*(const tgba*, state_relation&)>;

  // Both forms of one traversal, under a name used in failure messages.
  struct named_copier
  {
    const char* name;
    copier plain;
    relation_copier with_relation;
  };

  // Order matters: the numbering test takes entry 0 as breadth first and entry 1 as depth first.
  const named_copier copiers[] = {
    {"breadth_first",
     [](const tgba* a) { return copy_breadth_first(a); },
     [](const tgba* a, state_relation& r) { return copy_breadth_first(a, r); }},
    {"depth_first",
     [](const tgba* a) { return copy_depth_first(a); },
     [](const tgba* a, state_relation& r) { return copy_depth_first(a, r); }},
  };

  // Each value is a held source state, so the source's live count reaches zero only after this
  // runs. Clearing the map keeps released pointers out of it.
  void
  release_values(state_relation& rel)
  {
    for (auto& [k, v] : rel)
      v->release();
    rel.clear();
  }
}

TEST(dupexp, copies_random_automata_exactly)
{
  bdd_dict dict;
  test::ab_props props;
  for (unsigned seed = 0; seed < 20; ++seed)
    {
      auto a = test::random_input(dict, props, seed, 1 + seed % 7,
                                  0.1f * (seed % 6), seed % 4);
      // A graph automaton, so that its live count can be checked once every copy is done.
      auto g = test::as_graph(a.get());
      for (const named_copier& c : copiers)
        {
          std::unique_ptr<tgba_explicit_number> plain(c.plain(g.get()));
          test::expect_same_transitions(g.get(), plain.get(), true);
          EXPECT_EQ(plain->negated_acceptance_conditions(),
                    g->negated_acceptance_conditions());
          state_relation rel;
          std::unique_ptr<tgba_explicit_number> copy(
            c.with_relation(g.get(), rel));
          test::expect_same_transitions(g.get(), copy.get(), true);
          // The relation has exactly one entry per state of the copy.
          EXPECT_EQ(rel.size(), copy->state_count());
          // Each value is the source state of the copy state's number:
          // the walks number both in the same order.
          test::automaton_walk ws = test::walk(g.get());
          test::automaton_walk wc = test::walk(copy.get());
          for (std::size_t i = 0; i < wc.states.size(); ++i)
            {
              auto r = rel.find(wc.states[i]);
              ASSERT_NE(r, rel.end());
              EXPECT_EQ(r->second->compare(ws.states[i]), 0)
                << c.name << " seed " << seed;
            }
          // Without this release, the live check after the loop would fail.
          release_values(rel);
        }
      EXPECT_EQ(g->live(), 0) << seed;
    }
}

TEST(dupexp, breadth_and_depth_first_numbering)
{
  // a -> b, a -> c, b -> d.
  bdd_dict dict;
  graph_automaton g(&dict, 0, {{0, 1}, {0, 2}, {1, 3}});
  struct expected
  {
    const named_copier* copier;
    std::vector<int> label_of_source;
  };
  // Source states a, b, c, d are 0 to 3, and each vector gives their copy labels. Breadth first
  // reaches b and c before d, giving 1 2 3 4. Depth first follows b to d before c, so d gets 3 and
  // c gets 4.
  for (const expected& e : {expected{&copiers[0], {1, 2, 3, 4}},
                            expected{&copiers[1], {1, 2, 4, 3}}})
    {
      state_relation rel;
      std::unique_ptr<tgba_explicit_number> copy(
        e.copier->with_relation(&g, rel));
      // -1 remains for any source state that no relation value points to, which makes the
      // comparison fail.
      std::vector<int> labels(4, -1);
      for (auto& [k, v] : rel)
        labels[graph_automaton::number_of(v)] = copy->get_label(k);
      EXPECT_EQ(labels, e.label_of_source) << e.copier->name;
      release_values(rel);
    }
  EXPECT_EQ(g.live(), 0);
}

TEST(dupexp, relation_values_outlive_the_traversal)
{
  // The source frees its states when they are given back, as a product
  // does: the values must be copies the caller holds.
  bdd_dict dict;
  graph_automaton g(&dict, 0, {{0, 1}, {1, 0}, {1, 2}});
  for (const named_copier& c : copiers)
    {
      state_relation rel;
      std::unique_ptr<tgba_explicit_number> copy(c.with_relation(&g, rel));
      // While the relation holds its values, all three source states stay alive.
      EXPECT_EQ(g.live(), 3) << c.name;
      std::vector<int> numbers;
      for (auto& [k, v] : rel)
        numbers.push_back(graph_automaton::number_of(v));
      std::sort(numbers.begin(), numbers.end());
      EXPECT_EQ(numbers, (std::vector<int>{0, 1, 2}));
      release_values(rel);
      EXPECT_EQ(g.live(), 0) << c.name;
    }
}

TEST(dupexp, entries_already_in_the_relation_stay)
{
  bdd_dict dict;
  graph_automaton g(&dict, 0, {{0, 0}});
  std::unique_ptr<tgba_explicit_number> first(copy_depth_first(&g));
  state_relation rel;
  // The key is a state of the first copy, which outlives rel. The value is a held state of g, so
  // live counts it.
  const state* key = first->intern_state(1);
  rel[key] = g.initial_state();
  // A copy of the same shape has its own states: the keys differ.
  std::unique_ptr<tgba_explicit_number> second(copy_depth_first(&g, rel));
  // The earlier entry is not replaced: the second copy adds its own key, leaving two held states.
  EXPECT_EQ(rel.size(), 2u);
  EXPECT_EQ(g.live(), 2);
  release_values(rel);
  EXPECT_EQ(g.live(), 0);
}

TEST(dupexp, edge_cases)
{
  bdd_dict dict;
  int owner;
  bdd a = test::prop_var(dict, "a", &owner);
  // No transition from the initial state.
  {
    graph_automaton g(&dict, 0, {});
    for (const named_copier& c : copiers)
      {
        std::unique_ptr<tgba_explicit_number> plain(c.plain(&g));
        // With no transition, the plain copy has no state at all. The relation form still has one,
        // labelled 1 and mapped to source state 0.
        EXPECT_EQ(plain->state_count(), 0u) << c.name;
        state_relation rel;
        std::unique_ptr<tgba_explicit_number> copy(c.with_relation(&g, rel));
        ASSERT_EQ(copy->state_count(), 1u) << c.name;
        ASSERT_EQ(rel.size(), 1u);
        const state* init = copy->initial_state();
        EXPECT_EQ(copy->get_label(init), 1);
        EXPECT_EQ(graph_automaton::number_of(rel.at(init)), 0);
        release_values(rel);
      }
    EXPECT_EQ(g.live(), 0);
  }
  // Identical parallel transitions stay apart; unreachable states do not
  // appear; unused acceptance conditions are kept.
  {
    bdd f = test::acc_var(dict, "f", &owner);
    bdd g2 = test::acc_var(dict, "g", &owner);
    bdd mf = f & !g2;
    // Two identical transitions from 0 to 1, plus one from state 2, which is unreachable. Only mf
    // is used, yet both conditions must survive.
    graph_automaton g(&dict, 0, {{0, 1, a, mf}, {0, 1, a, mf}, {2, 0, a}},
                      mf | ((!f) & g2), (!f) & (!g2));
    for (const named_copier& c : copiers)
      {
        std::unique_ptr<tgba_explicit_number> copy(c.plain(&g));
        EXPECT_EQ(copy->state_count(), 2u) << c.name;
        EXPECT_EQ(test::walk(copy.get()).edges.size(), 2u) << c.name;
        EXPECT_EQ(copy->number_of_acceptance_conditions(), 2u) << c.name;
      }
  }
  // All automata using these variables are gone by now.
  dict.release_all_vars_of(&owner);
}
