#include "random_inputs.hh"
#include "support/automata.hh"
#include "tgba/tgbaexplicit.hh"
#include "tgbaalgos/isdet.hh"
#include "tgbaalgos/powerset.hh"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace vesk;
using test::graph_automaton;
using test::graph_edge;

namespace
{
  using text_set = std::set<std::string>;

  // The texts of the states of aut reached by reading the letters from
  // its initial state, by direct simulation.
  text_set
  simulate(const tgba* aut, const std::vector<bdd>& word)
  {
    test::automaton_walk w = test::walk(aut);
    std::set<std::size_t> cur{0};
    for (const bdd& letter : word)
      {
        std::set<std::size_t> next;
        for (const test::edge& e : w.edges)
          if (cur.count(w.index_of(e.source)) && (e.cond & letter) != bddfalse)
            next.insert(w.index_of(e.dest));
        cur = next;
      }
    text_set res;
    for (std::size_t i : cur)
      res.insert(aut->state_to_string(w.states[i]));
    return res;
  }

  // The subset reached in the subset automaton det, or the empty set when
  // it has no transition for some letter.
  text_set
  follow(const tgba* aut, const tgba_explicit_number* det, const subset_map& m,
         const std::vector<bdd>& word)
  {
    const state* cur = det->initial_state();
    for (const bdd& letter : word)
      {
        const state* next = nullptr;
        std::unique_ptr<tgba_succ_iterator> it(det->successors(cur));
        for (it->to_first(); !it->done(); it->to_next())
          if ((it->transition_condition() & letter) != bddfalse)
            {
              EXPECT_EQ(next, nullptr) << "two transitions read one letter";
              next = it->destination();
            }
        if (!next)
          return {};
        cur = next;
      }
    text_set res;
    for (const state* s : m.subsets.at(det->get_label(cur)))
      res.insert(aut->state_to_string(s));
    return res;
  }

  std::vector<bdd>
  random_letters(std::mt19937& gen, bdd a, bdd b)
  {
    std::vector<bdd> res(gen() % 8);
    for (bdd& l : res)
      l = (gen() % 2 ? a : !a) & (gen() % 2 ? b : !b);
    return res;
  }

  // The construction asks every automaton for the variables of its
  // states, and an automaton remembers the last state asked about: that
  // one copy is given back only when the automaton goes.
  constexpr int cached = 1;

  struct owned_vars
  {
    explicit owned_vars(bdd_dict& d) : dict(d) {}
    ~owned_vars() { dict.release_all_vars_of(&owner); }
    bdd var(const std::string& n) { return test::prop_var(dict, n, &owner); }
    bdd_dict& dict;
    int owner;
  };
}

TEST(powerset, random_words_reach_the_simulated_subset)
{
  bdd_dict dict;
  test::ab_props props;
  owned_vars v(dict);
  bdd a = v.var("a");
  bdd b = v.var("b");
  std::mt19937 gen(13);
  for (unsigned seed = 0; seed < 24; ++seed)
    {
      auto in = test::random_input(dict, props, seed, 2 + seed % 6,
                                   0.1f + 0.1f * (seed % 4), 0);
      auto g = test::as_graph(in.get());
      for (const tgba* aut : {static_cast<const tgba*>(in.get()),
                              static_cast<const tgba*>(g.get())})
        for (bool merge : {false, true})
          {
            subset_map m;
            std::unique_ptr<tgba_explicit_number> det(
              subset_construction(aut, m, merge));
            EXPECT_TRUE(is_deterministic_automaton(det.get()));
            EXPECT_EQ(det->number_of_acceptance_conditions(), 0u);
            for (int i = 0; i < 30; ++i)
              {
                std::vector<bdd> word = random_letters(gen, a, b);
                EXPECT_EQ(follow(aut, det.get(), m, word), simulate(aut, word))
                  << "seed " << seed << " merge " << merge;
              }
          }
      EXPECT_EQ(g->live(), cached) << seed;
    }
}

TEST(powerset, subsets_are_numbered_in_queue_and_letter_order)
{
  // 0 -a-> 1, 0 -!a-> 2, 1 -true-> {1, 2}, 2 -a-> 0.  Letters come out
  // with the unconstrained variables positive: a before !a.
  bdd_dict dict;
  owned_vars v(dict);
  bdd a = v.var("a");
  graph_automaton g(&dict, 0,
                    {{0, 1, a}, {0, 2, !a}, {1, 1}, {1, 2}, {2, 0, a}});
  subset_map m;
  std::unique_ptr<tgba_explicit_number> det(subset_construction(&g, m, false));
  std::vector<std::vector<int>> subsets;
  for (auto& [n, s] : m.subsets)
    {
      EXPECT_EQ(n, static_cast<int>(subsets.size()) + 1);
      std::vector<int> numbers;
      for (const state* x : s)
        numbers.push_back(graph_automaton::number_of(x));
      subsets.push_back(numbers);
    }
  EXPECT_EQ(subsets, (std::vector<std::vector<int>>{
                       {0}, {1}, {2}, {1, 2}, {0, 1, 2}}));
  EXPECT_EQ(m.canonical_states.size(), 3u);
  // Label 2 ({1}) reads true: one letter, no variable.
  const state* s2 = det->intern_state(2);
  ASSERT_EQ(dynamic_cast<const state_explicit_number*>(s2)->transitions().size(),
            1u);
}

TEST(powerset, small_inputs)
{
  bdd_dict dict;
  owned_vars v(dict);
  bdd a = v.var("a");
  struct small_case
  {
    const char* name;
    std::vector<graph_edge> edges;
    bool merge;
    // Conditions of the transitions of label 1, all back to label 1.
    std::vector<bdd> loops;
  };
  const small_case cases[] = {
    {"two_loops_apart", {{0, 0, a}, {0, 0, !a}}, false, {a, !a}},
    {"two_loops_merged", {{0, 0, a}, {0, 0, !a}}, true, {bddtrue}},
    {"one_loop", {{0, 0, a}}, false, {a}},
  };
  for (const small_case& c : cases)
    {
      graph_automaton g(&dict, 0, c.edges);
      {
        subset_map m;
        std::unique_ptr<tgba_explicit_number> det(
          subset_construction(&g, m, c.merge));
        EXPECT_EQ(det->state_count(), 1u) << c.name;
        test::automaton_walk w = test::walk(det.get());
        std::vector<bdd> loops;
        for (const test::edge& e : w.edges)
          loops.push_back(e.cond);
        EXPECT_EQ(loops, c.loops) << c.name;
      }
      EXPECT_EQ(g.live(), cached) << c.name;
    }
  // No transition at all: no state, but the initial subset is numbered.
  graph_automaton g(&dict, 0, {});
  {
    subset_map m;
    std::unique_ptr<tgba_explicit_number> det(subset_construction(&g, m, true));
    EXPECT_EQ(det->state_count(), 0u);
    ASSERT_EQ(m.subsets.size(), 1u);
    EXPECT_EQ(m.subsets.at(1).size(), 1u);
  }
  EXPECT_EQ(g.live(), cached);
}

TEST(powerset, nth_letter_from_the_end_needs_every_subset)
{
  // 0 loops on everything and guesses on a; then n - 1 steps on true.
  bdd_dict dict;
  owned_vars v(dict);
  bdd a = v.var("a");
  for (int n = 1; n <= 6; ++n)
    {
      std::vector<graph_edge> edges{{0, 0}, {0, 1, a}};
      for (int i = 1; i < n; ++i)
        edges.push_back({i, i + 1});
      graph_automaton g(&dict, 0, edges);
      std::unique_ptr<tgba_explicit_number> det(subset_construction(&g));
      EXPECT_EQ(det->state_count(), std::size_t{1} << n) << n;
      EXPECT_TRUE(is_deterministic_automaton(det.get()));
      EXPECT_EQ(g.live(), cached);
    }
}
