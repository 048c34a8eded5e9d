/*
 * Tests make_complete. Random inputs, in both explicit and graph form, must keep their language
 * and become complete. A sink labelled 0 must appear only when some reachable input state leaves a
 * valuation unread, and it carries one unmarked true self-loop. Small inputs pin the exact labels,
 * edge order and acceptance of the output. An input without acceptance conditions gets one
 * condition on every transition except the sink's, and a copy of a proxy wrapper keeps its
 * propositions registered.
 */
#include "random_inputs.hh"
#include "support/automata.hh"
#include "support/formulas.hh"
#include "support/lasso.hh"
#include "tgba/tgbaexplicit.hh"
#include "tgbaalgos/complete.hh"
#include "tgbaalgos/isdet.hh"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

using namespace vesk;
using test::graph_automaton;
using test::graph_edge;

namespace
{
  std::unique_ptr<tgba_explicit_number>
  complete(const tgba* a)
  {
    // Takes ownership of the raw pointer that make_complete returns.
    return std::unique_ptr<tgba_explicit_number>(make_complete(a));
  }

  // The transitions of the state labelled 0, or null when there is none.
  const state_explicit_number::transitions_t*
  sink_transitions(const tgba_explicit_number* c)
  {
    // Walks only the reachable part and uses label 0 to find the sink.
    test::automaton_walk w = test::walk(c);
    for (const state* s : w.states)
      if (c->get_label(s) == 0)
        return &dynamic_cast<const state_explicit_number*>(s)->transitions();
    return nullptr;
  }

  // Every state of a reachable part that reads some valuation nowhere.
  bool
  has_incomplete_state(const tgba* a)
  {
    test::automaton_walk w = test::walk(a);
    for (const state* s : w.states)
      {
        // Ors together the conditions of the state's outgoing edges. For example, a state with a
        // single edge on a covers only a, which is not bddtrue.
        bdd covered = bddfalse;
        for (const test::edge& e : w.edges)
          if (e.source == s)
            covered |= e.cond;
        if (covered != bddtrue)
          return true;
      }
    return false;
  }
}

TEST(complete, keeps_the_language_and_completes_random_automata)
{
  bdd_dict dict;
  test::ab_props props;
  std::mt19937 gen(11);
  for (unsigned seed = 0; seed < 24; ++seed)
    {
      auto a = test::random_input(dict, props, seed, 2 + seed % 6,
                                  0.1f * (seed % 5), seed % 4);
      auto g = test::as_graph(a.get());
      // Both the explicit random input and its graph copy go through make_complete.
      for (const tgba* in : {static_cast<const tgba*>(a.get()),
                             static_cast<const tgba*>(g.get())})
        {
          auto c = complete(in);
          EXPECT_TRUE(is_complete_automaton(c.get()));
          EXPECT_EQ(test::language_differences(in, c.get(), props.names, gen,
                                               25),
                    0)
            << "seed " << seed;
          const auto* sink = sink_transitions(c.get());
          // A sink exists exactly when the input was incomplete.
          ASSERT_EQ(sink != nullptr, has_incomplete_state(in)) << seed;
          if (sink)
            {
              ASSERT_EQ(sink->size(), 1u);
              EXPECT_EQ(c->get_label(sink->front().destination), 0);
              EXPECT_EQ(sink->front().condition, bddtrue);
              EXPECT_EQ(sink->front().acceptance_conditions, bddfalse);
            }
          // An input with no acceptance conditions gets one; otherwise the count is kept, so an
          // input with 2 stays at 2.
          EXPECT_EQ(c->number_of_acceptance_conditions(),
                    std::max(1u, in->number_of_acceptance_conditions()));
        }
      EXPECT_EQ(g->live(), 0);
    }
}

TEST(complete, shapes_of_small_inputs)
{
  bdd_dict dict;
  int owner;
  bdd a = test::prop_var(dict, "a", &owner);
  bdd f = test::acc_var(dict, "f", &owner);
  struct shape
  {
    const char* name;
    std::vector<graph_edge> edges;
    bdd all;
    bdd neg;
    // Per state in walk order: label, then (destination label, condition,
    // acceptance) of each transition.
    std::vector<std::pair<int, std::vector<std::tuple<int, bdd, bdd>>>> out;
  };
  // From the expected labels, input state k appears as label k+1 and 0 is the sink. In the third
  // shape, the edge into the sink on !a is listed first and carries f, while the sink loop carries
  // nothing, so runs that stay in the sink reject.
  const std::vector<shape> shapes = {
    {"complete_input_has_no_sink",
     {{0, 0, a, f}, {0, 0, !a}},
     f, !f,
     {{1, {{1, a, f}, {1, !a, bddfalse}}}}},
    {"dead_end_goes_to_the_sink_on_true",
     {{0, 1, a, f}, {0, 0, !a, f}},
     f, !f,
     {{1, {{2, a, f}, {1, !a, f}}}, {2, {{0, bddtrue, bddfalse}}},
      {0, {{0, bddtrue, bddfalse}}}}},
    {"sink_transition_carries_the_first_acceptance",
     {{0, 0, a, f}},
     f, !f,
     {{1, {{0, !a, f}, {1, a, f}}}, {0, {{0, bddtrue, bddfalse}}}}},
  };
  for (const shape& s : shapes)
    {
      graph_automaton g(&dict, 0, s.edges, s.all, s.neg);
      {
        auto c = complete(&g);
        test::automaton_walk w = test::walk(c.get());
        ASSERT_EQ(w.states.size(), s.out.size()) << s.name;
        for (std::size_t i = 0; i < w.states.size(); ++i)
          {
            EXPECT_EQ(c->get_label(w.states[i]), s.out[i].first) << s.name;
            std::vector<std::tuple<int, bdd, bdd>> ts;
            for (const test::edge& e : w.edges)
              if (e.source == w.states[i])
                ts.emplace_back(c->get_label(e.dest), e.cond, e.acc);
            EXPECT_EQ(ts, s.out[i].second) << s.name << " state " << i;
          }
      }
      EXPECT_EQ(g.live(), 0) << s.name;
    }
  dict.release_all_vars_of(&owner);
}

// Without this added condition on every other transition, no run of the copy would accept,
// although every run of the input did.
TEST(complete, an_input_without_conditions_gets_one_everywhere_but_the_sink)
{
  bdd_dict dict;
  int owner;
  bdd a = test::prop_var(dict, "a", &owner);
  graph_automaton g(&dict, 0, {{0, 1, a}, {1, 1, a}});
  {
    auto c = complete(&g);
    ASSERT_EQ(c->number_of_acceptance_conditions(), 1u);
    bdd acc = c->all_acceptance_conditions();
    test::automaton_walk w = test::walk(c.get());
    int sink_loops = 0;
    for (const test::edge& e : w.edges)
      if (c->get_label(e.source) == 0)
        {
          ++sink_loops;
          EXPECT_EQ(e.acc, bddfalse);
        }
      else
        EXPECT_EQ(e.acc, acc);
    EXPECT_EQ(sink_loops, 1);
    // Every infinite run of the input was accepting; so are its copies.
    test::lasso_word w_all_a{{{{"a", true}}}, 0};
    // After a comes a loop on !a from position 1. The input has only a edges, so the run falls
    // into the unmarked sink and rejects.
    test::lasso_word w_not_a{{{{"a", true}}, {{"a", false}}}, 1};
    EXPECT_TRUE(test::accepts(c.get(), w_all_a));
    EXPECT_FALSE(test::accepts(c.get(), w_not_a));
  }
  dict.release_all_vars_of(&owner);
}

TEST(complete, a_copy_of_a_wrapper_owns_the_variables_it_uses)
{
  // make_complete(new tgba_sba_proxy(a)): the proxy registers only its
  // acceptance variable, so the copy must claim the propositions itself.
  bdd_dict dict;
  test::wrapped_input in(dict);
  auto c = complete(in.proxy.get());
  EXPECT_TRUE(in.p_held_after_the_inputs_go(c.get()));
  // A new proposition must not get p's variable while c uses it.
  int owner;
  bdd q = test::prop_var(dict, "q", &owner);
  // If p's variable had been released, q could be given the same variable.
  EXPECT_NE(bdd_var(q), bdd_var(in.p));
  dict.release_all_vars_of(&owner);
}
