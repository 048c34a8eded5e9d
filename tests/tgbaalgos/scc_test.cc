/*
 * Exercises scc_decomposition, which numbers the strongly connected components reachable from the
 * initial state in the order they close, and the code built on it: the per-component summary and
 * the Graphviz drawings. Most tests build a graph_automaton, call compute() and then query
 * components by number. graph_automaton counts its live state copies, so several tests check that
 * the decomposition holds one copy per reachable state and releases them when destroyed. Closing
 * order puts sinks first and the initial component last, with every arc between components going
 * to a smaller number.
 */
#include "support/automata.hh"
#include "support/death.hh"
#include "tgba/bddprint.hh"
#include "tgba/tgbaexplicit.hh"
#include "tgbaalgos/scc.hh"
#include "tgbaalgos/sccdot.hh"
#include "tgbaalgos/sccsummary.hh"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace vesk;
using vesk::test::graph_automaton;
using vesk::test::graph_edge;

namespace
{
  // A dictionary with propositions a, b, c and acceptance conditions f, g
  // claimed in that order, handed over to the automaton under test.
  struct vars
  {
    bdd_dict dict;
    int owner;
    bdd a = test::prop_var(dict, "a", &owner);
    bdd b = test::prop_var(dict, "b", &owner);
    bdd c = test::prop_var(dict, "c", &owner);
    bdd f = test::acc_var(dict, "f", &owner);
    bdd g = test::acc_var(dict, "g", &owner);
    // Minterms of f and g over both.
    bdd mf = f & (!g);
    bdd mg = (!f) & g;

    // Gives the automaton a claim on every variable of owner, then drops owner's own claim, so the
    // variables live as long as the automaton.
    void
    hand_over(const tgba* aut)
    {
      dict.claim_all_vars_of(&owner, aut);
      dict.release_all_vars_of(&owner);
    }
  };

  // SCC number of every state of a numbered graph, by state number.
  std::map<int, unsigned>
  numbers(const scc_decomposition& d)
  {
    std::map<int, unsigned> res;
    // Keys are state numbers, so the map compares equal to an expected table whatever order
    // states_in yields.
    for (unsigned n = 0; n < d.component_count(); ++n)
      for (const state* s : d.states_in(n))
        res[graph_automaton::number_of(s)] = n;
    return res;
  }

  std::vector<int>
  state_numbers(const scc_decomposition& d, unsigned n)
  {
    std::vector<int> res;
    for (const state* s : d.states_in(n))
      res.push_back(graph_automaton::number_of(s));
    return res;
  }

  std::string
  summary_text(const scc_summary& s)
  {
    std::ostringstream os;
    s.write(os);
    return os.str();
  }

  struct numbering_case
  {
    const char* name;
    std::vector<std::pair<int, int>> edges;
    std::map<int, unsigned> scc;
    std::vector<bool> trivial;
  };

  void
  PrintTo(const numbering_case& c, std::ostream* os)
  {
    *os << c.name;
  }

  // two_cycles shows the order. The walk from 0 follows 0->1 and then 1->2, so {2,3} closes first
  // as 0. Back at 0, 0->4 closes {4} as 1, and {0,1} closes last as 2. In nested_merge, 3->4
  // closes {4} as 0 before 2->0 folds states 0 to 3 into one component, numbered 1.
  const numbering_case numbering_cases[] = {
    {"no_transition", {}, {{0, 0}}, {true}},
    {"self_loop", {{0, 0}}, {{0, 0}}, {false}},
    {"chain", {{0, 1}, {1, 2}}, {{0, 2}, {1, 1}, {2, 0}}, {true, true, true}},
    {"two_cycles",
     {{0, 1}, {1, 0}, {1, 2}, {2, 3}, {3, 2}, {0, 4}},
     {{0, 2}, {1, 2}, {2, 0}, {3, 0}, {4, 1}},
     {false, true, false}},
    {"nested_merge",
     {{0, 1}, {1, 2}, {2, 3}, {3, 1}, {2, 0}, {3, 4}},
     {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 0}},
     {true, false}},
  };

  class scc_numbering : public testing::TestWithParam<numbering_case>
  {
  };

  TEST_P(scc_numbering, components_are_numbered_in_closing_order)
  {
    const numbering_case& c = GetParam();
    bdd_dict dict;
    std::vector<graph_edge> edges;
    for (auto [s, d] : c.edges)
      edges.push_back({s, d});
    graph_automaton aut(&dict, 0, edges);
    {
      scc_decomposition d(&aut);
      d.compute();
      EXPECT_EQ(numbers(d), c.scc);
      ASSERT_EQ(d.component_count(), c.trivial.size());
      for (unsigned n = 0; n < d.component_count(); ++n)
        {
          EXPECT_EQ(d.is_trivial(n), c.trivial[n]) << n;
          // successors_of yields (component, condition) pairs; each target must have closed
          // earlier.
          for (const auto& [k, cond] : d.successors_of(n))
            EXPECT_LT(k, n);
        }
      EXPECT_EQ(d.initial_component(), d.component_count() - 1);
      // One copy per reachable state, kept by the decomposition.
      EXPECT_EQ(aut.live(), static_cast<int>(c.scc.size()));
    }
    EXPECT_EQ(aut.live(), 0);
  }

  INSTANTIATE_TEST_SUITE_P(cases, scc_numbering,
                           testing::ValuesIn(numbering_cases),
                           [](const auto& info) { return info.param.name; });

  TEST(scc_decomposition, initial_state_without_transition)
  {
    bdd_dict dict;
    graph_automaton aut(&dict, 0, {});
    scc_decomposition d(&aut);
    d.compute();
    ASSERT_EQ(d.component_count(), 1u);
    EXPECT_TRUE(d.is_trivial(0));
    EXPECT_FALSE(d.is_accepting_component(0));
    EXPECT_EQ(state_numbers(d, 0), std::vector<int>{0});
    // A lone state with no transition is a trivial, non-accepting SCC, so the summary counts it,
    // and the single path to it, as dead.
    EXPECT_EQ(summary_text(build_scc_summary(d)),
              "total SCCs: 1\naccepting SCCs: 0\ndead SCCs: 1\n"
              "accepting paths: 0\ndead paths: 1\n");
    std::ostringstream os;
    write_scc_graph_dot(d, os, false);
    EXPECT_EQ(os.str(), "digraph G {\n"
                        "  i [label=\"\", style=invis, height=0]\n"
                        "  i -> 0\n"
                        "  0 [shape=box,label=\"0\"]\n"
                        "}\n");
  }

  TEST(scc_decomposition, self_loop_records_its_condition_and_acceptance)
  {
    vars v;
    // The loop carries mf, which is f without g, while the automaton declares both f and g.
    graph_automaton aut(&v.dict, 0, {{0, 0, v.a & v.b, v.mf}},
                        v.mf | v.mg, (!v.f) & (!v.g));
    v.hand_over(&aut);
    scc_decomposition d(&aut);
    d.compute();
    ASSERT_EQ(d.component_count(), 1u);
    EXPECT_FALSE(d.is_trivial(0));
    EXPECT_EQ(d.self_loop_count(), 1u);
    EXPECT_EQ(d.conditions_of(0),
              scc_decomposition::condition_set{v.a & v.b});
    EXPECT_EQ(d.propositions_of(0), v.a & v.b);
    EXPECT_EQ(d.acceptance_of(0), v.mf);
    EXPECT_EQ(d.useful_acceptance_of(0), v.mf);
    // g is never seen: not accepting.
    EXPECT_FALSE(d.is_accepting_component(0));
  }

  TEST(scc_decomposition, true_conditions_use_no_proposition)
  {
    vars v;
    graph_automaton aut(&v.dict, 0, {{0, 1, v.a}, {1, 1, bddtrue}});
    v.hand_over(&aut);
    scc_decomposition d(&aut);
    d.compute();
    // Component 0 is state 1, whose only loop reads true, so no proposition is recorded; component
    // 1 is state 0, whose arc out reads a.
    EXPECT_EQ(d.propositions_of(0), bddtrue);
    EXPECT_EQ(d.reachable_propositions_of(0), bddtrue);
    EXPECT_EQ(d.reachable_propositions_of(1), v.a);
  }

  TEST(scc_decomposition, without_acceptance_conditions_every_cycle_accepts)
  {
    bdd_dict dict;
    graph_automaton aut(&dict, 0, {{0, 1}, {1, 1}});
    scc_decomposition d(&aut);
    d.compute();
    unsigned init = d.initial_component();
    // The initial component {0} is trivial, so even with no condition to meet it has no cycle to
    // accept.
    EXPECT_FALSE(d.is_accepting_component(init));
    // representative_state(0) is a state of component 0, here state 1 with its loop, so its number
    // maps back to 0.
    EXPECT_TRUE(d.is_accepting_component(d.scc_of_state(
      d.representative_state(0))));
    EXPECT_TRUE(d.is_accepting_component(0));
  }

  TEST(scc_decomposition, only_the_closing_transition_gives_propositions)
  {
    vars v;
    graph_automaton aut(&v.dict, 0, {{0, 1, v.a}, {1, 0, v.b}});
    v.hand_over(&aut);
    scc_decomposition d(&aut);
    d.compute();
    ASSERT_EQ(d.component_count(), 1u);
    // The walk goes 0->1 on a, and then 1->0 on b closes the cycle: both conditions are listed,
    // but only b's proposition is kept.
    EXPECT_EQ(d.conditions_of(0), (scc_decomposition::condition_set{v.a, v.b}));
    EXPECT_EQ(d.propositions_of(0), v.b);
    EXPECT_EQ(state_numbers(d, 0), (std::vector<int>{0, 1}));
    EXPECT_EQ(d.self_loop_count(), 0u);
  }

  TEST(scc_decomposition, chain_successors_and_reachable_propositions)
  {
    vars v;
    graph_automaton aut(&v.dict, 0,
                        {{0, 1, v.a}, {1, 2, v.b}, {2, 2, v.c}});
    v.hand_over(&aut);
    scc_decomposition d(&aut);
    d.compute();
    ASSERT_EQ(d.component_count(), 3u);
    // Numbers run backwards along the chain: state 2 is component 0 and state 0 is component 2.
    // reachable_propositions_of(1) joins b, read on the arc out of state 1, with c from component
    // 0; component 2 then adds a.
    EXPECT_EQ(d.successors_of(2), (scc_decomposition::successor_map{{1, v.a}}));
    EXPECT_EQ(d.successors_of(1), (scc_decomposition::successor_map{{0, v.b}}));
    EXPECT_EQ(d.propositions_of(0), v.c);
    EXPECT_EQ(d.propositions_of(2), bddtrue);
    EXPECT_EQ(d.reachable_propositions_of(0), v.c);
    EXPECT_EQ(d.reachable_propositions_of(1), v.b & v.c);
    EXPECT_EQ(d.reachable_propositions_of(2), v.a & v.b & v.c);
  }

  TEST(scc_decomposition, arcs_into_one_closed_component_are_joined)
  {
    vars v;
    graph_automaton aut(&v.dict, 0, {{0, 1, v.a}, {0, 1, v.b}, {1, 1}});
    v.hand_over(&aut);
    scc_decomposition d(&aut);
    d.compute();
    // The two parallel arcs from 0 to 1 become one successor entry reading a | b.
    EXPECT_EQ(d.successors_of(1),
              (scc_decomposition::successor_map{{0, v.a | v.b}}));
  }

  TEST(scc_decomposition, merged_roots_keep_the_surviving_entry)
  {
    vars v;
    // 3 closes first; 0 reaches it with a, 1 with b; then 1 -> 0 merges.
    graph_automaton aut(&v.dict, 0,
                        {{0, 3, v.a}, {0, 1}, {1, 3, v.b}, {1, 0}});
    v.hand_over(&aut);
    scc_decomposition d(&aut);
    d.compute();
    ASSERT_EQ(d.component_count(), 2u);
    // Only the arc that 0 had into 3, reading a, is kept; the b arc out of 1 does not appear after
    // 1 joins 0's component.
    EXPECT_EQ(d.successors_of(1), (scc_decomposition::successor_map{{0, v.a}}));
  }

  TEST(scc_decomposition, copies_of_a_state_share_their_number)
  {
    bdd_dict dict;
    graph_automaton aut(&dict, 0, {{0, 1}, {1, 0}, {1, 2}});
    scc_decomposition d(&aut);
    d.compute();
    state* s = aut.initial_state();
    // A duplicate is a distinct state object, yet it must map to the same component; both copies
    // are released by hand.
    state* copy = s->duplicate();
    EXPECT_EQ(d.scc_of_state(s), d.scc_of_state(copy));
    s->release();
    copy->release();
  }

  TEST(scc_summary, accepting_paths_replace_the_own_count)
  {
    vars v;
    bdd all = v.mf | v.mg;
    graph_automaton aut(&v.dict, 0,
                        {{0, 0, bddtrue, all}, {0, 1}, {0, 2},
                         {1, 1, bddtrue, all}, {2, 2, bddtrue, all}},
                        all, (!v.f) & (!v.g));
    v.hand_over(&aut);
    scc_summary s = summarize_sccs(&aut);
    EXPECT_EQ(s.scc_total, 3u);
    EXPECT_EQ(s.accepting_sccs, 3u);
    // Component 0 is accepting too, but it leads to two accepting components, so it counts their
    // two paths instead of one of its own.
    EXPECT_EQ(s.accepting_paths, 2u);
    EXPECT_EQ(s.dead_sccs, 0u);
    EXPECT_EQ(s.dead_paths, 0u);
    EXPECT_EQ(s.self_loops, 3u);
    EXPECT_EQ(s.useless_sccs, std::vector<bool>(3, false));
    // Each loop carries both conditions at once: one minterm, f and g.
    EXPECT_EQ(s.useful_acceptance, v.f & v.g);
  }

  TEST(scc_summary, dead_branches_and_useless_components)
  {
    vars v;
    // 0 -> 1 (accepting loop), 0 -> 2 -> 3 (dead), 0 -> 3.
    graph_automaton aut(&v.dict, 0,
                        {{0, 1}, {0, 2}, {0, 3}, {1, 1, bddtrue, v.f}, {2, 3}},
                        v.f, !v.f);
    v.hand_over(&aut);
    scc_decomposition d(&aut);
    d.compute();
    scc_summary s = build_scc_summary(d);
    // The dead SCCs are {2} and {3}, which reach no accepting cycle. The dead paths are 0->2->3
    // and 0->3, and the accepting path is 0->1.
    EXPECT_EQ(summary_text(s), "total SCCs: 4\naccepting SCCs: 1\n"
                               "dead SCCs: 2\naccepting paths: 1\n"
                               "dead paths: 2\n");
    // Component numbers depend on the walk, so the checks go through the state-to-component map.
    auto n = numbers(d);
    EXPECT_FALSE(s.useless_sccs[n[0]]);
    EXPECT_FALSE(s.useless_sccs[n[1]]);
    EXPECT_TRUE(s.useless_sccs[n[2]]);
    EXPECT_TRUE(s.useless_sccs[n[3]]);
  }

  // 32 diamonds in a row give 2^32 paths to the accepting end: a count
  // that wrapped to 0 would call every SCC useless.
  TEST(scc_summary, path_counts_saturate)
  {
    bdd_dict dict;
    std::vector<graph_edge> edges;
    const int diamonds = 32;
    for (int i = 0; i < diamonds; ++i)
      {
        // Diamond i runs from state 3i through 3i+1 and 3i+2 to 3i+3, which is the top of the next
        // diamond; each diamond doubles the number of paths.
        int top = 3 * i;
        edges.push_back({top, top + 1});
        edges.push_back({top, top + 2});
        edges.push_back({top + 1, top + 3});
        edges.push_back({top + 2, top + 3});
      }
    // With no acceptance condition declared, this loop makes the last state the only accepting
    // component.
    edges.push_back({3 * diamonds, 3 * diamonds});
    graph_automaton aut(&dict, 0, edges);
    scc_summary s = summarize_sccs(&aut);
    EXPECT_EQ(s.scc_total, 3u * diamonds + 1);
    EXPECT_EQ(s.accepting_sccs, 1u);
    // The count stops at the largest 32-bit unsigned value instead of wrapping.
    EXPECT_EQ(s.accepting_paths, 4294967295u);
    EXPECT_EQ(s.useless_sccs, std::vector<bool>(s.scc_total, false));
  }

  // One trivial SCC per state: nothing may recurse as deep as the chain.
  TEST(scc_summary, deep_chains_need_no_deep_recursion)
  {
    bdd_dict dict;
    tgba_explicit_number aut(&dict);
    const int length = 300000;
    for (int i = 0; i < length; ++i)
      aut.append_transition(i, i + 1);
    aut.append_transition(length, length);
    scc_decomposition d(&aut);
    d.compute();
    // Every state in the line is its own trivial component, and the looping end state is one more.
    EXPECT_EQ(d.component_count(), unsigned(length + 1));
    // Transitions appended without a condition read true, so no proposition is reachable.
    EXPECT_EQ(d.reachable_propositions_of(d.initial_component()), bddtrue);
    scc_summary s = build_scc_summary(d);
    EXPECT_EQ(s.accepting_paths, 1u);
    EXPECT_EQ(s.accepting_sccs, 1u);
  }

  TEST(scc_dot, plain_drawing_walks_the_graph_breadth_first)
  {
    vars v;
    graph_automaton aut(&v.dict, 0,
                        {{0, 1, v.a}, {0, 2, v.b}, {2, 2, v.c, v.mf},
                         {2, 2, v.c, v.mg}},
                        v.mf | v.mg, (!v.f) & (!v.g));
    v.hand_over(&aut);
    std::ostringstream os;
    // Components are 0 for state 1, 1 for state 2 and 2 for state 0. The drawing starts at the
    // initial component 2, then visits 0 and 1 in the order of the arcs out of it. Component 1 is
    // bold because its loops carry mf and mg, so both conditions are met.
    write_scc_graph_dot(&aut, os, false);
    EXPECT_EQ(os.str(), "digraph G {\n"
                        "  i [label=\"\", style=invis, height=0]\n"
                        "  i -> 2\n"
                        "  2 [shape=box,label=\"2\"]\n"
                        "  2 -> 0 [label=\"a\"]\n"
                        "  2 -> 1 [label=\"b\"]\n"
                        "  0 [shape=box,label=\"0\"]\n"
                        "  1 [shape=box,style=bold,label=\"1\"]\n"
                        "}\n");
  }

  TEST(scc_dot, verbose_label_of_a_three_state_component)
  {
    vars v;
    graph_automaton aut(&v.dict, 0,
                        {{0, 1, v.a, v.f}, {1, 2, v.b}, {2, 0, !v.a}},
                        v.f, !v.f);
    v.hand_over(&aut);
    std::ostringstream os;
    write_scc_graph_dot(&aut, os, true);
    std::string text = os.str();
    // The cycle closes on 2->0, reading !a, so AP holds only a, while conds lists all three
    // conditions.
    std::string label = "  0 [shape=box,style=bold,label=\"0 (3 states)\\naccs=";
    EXPECT_NE(text.find(label), std::string::npos) << text;
    EXPECT_NE(text.find("\\nconds=[a, !a, b]\\n AP=[a]\\n APrec=[a]\\n useful=["),
              std::string::npos)
      << text;
  }

  // Random graphs against the transitive closure: the components are
  // exactly the reachable states that reach each other, arcs between
  // components go to smaller numbers, the initial component is the last
  // one, and every self-loop of a reachable state is counted.
  TEST(scc_decomposition, components_match_mutual_reachability)
  {
    std::mt19937 gen(3);
    bdd_dict dict;
    for (int round = 0; round < 300; ++round)
      {
        // Graphs have 1 to 8 states and 0 to 13 edges; duplicate edges and self-loops are allowed.
        int n = 1 + gen() % 8;
        std::vector<graph_edge> edges;
        for (int i = gen() % 14; i > 0; --i)
          edges.push_back({int(gen() % n), int(gen() % n)});
        // r becomes the reflexive transitive closure: r[i][j] is true when j is reachable from i.
        std::vector<std::vector<bool>> r(n, std::vector<bool>(n, false));
        for (int i = 0; i < n; ++i)
          r[i][i] = true;
        for (const graph_edge& e : edges)
          r[e.src][e.dst] = true;
        // k must be the outer loop so that each pass can use paths through states 0 to k.
        for (int k = 0; k < n; ++k)
          for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
              if (r[i][k] && r[k][j])
                r[i][j] = true;
        unsigned loops = 0;
        for (const graph_edge& e : edges)
          loops += e.src == e.dst && r[0][e.src];

        graph_automaton aut(&dict, 0, edges);
        {
          scc_decomposition d(&aut);
          d.compute();
          std::map<int, unsigned> num = numbers(d);
          // A state gets a number exactly when it is reachable from 0.
          for (int i = 0; i < n; ++i)
            ASSERT_EQ(num.count(i) == 1, r[0][i]) << round;
          for (auto [i, ni] : num)
            for (auto [j, nj] : num)
              ASSERT_EQ(ni == nj, r[i][j] && r[j][i]) << round;
          for (unsigned c = 0; c < d.component_count(); ++c)
            for (const auto& [k, cond] : d.successors_of(c))
              ASSERT_LT(k, c) << round;
          ASSERT_EQ(d.initial_component(), d.component_count() - 1);
          ASSERT_EQ(d.self_loop_count(), loops) << round;
        }
        ASSERT_EQ(aut.live(), 0) << round;
      }
  }

  TEST(scc_decomposition_death, bounds_and_unknown_states)
  {
    bdd_dict dict;
    graph_automaton aut(&dict, 0, {{0, 0}});
    scc_decomposition fresh(&aut);
    // Asking before compute() fails inside scc_of_state.
    EXPECT_DEATH(fresh.initial_component(),
                 test::failed_assertion_in("scc.cc",
                                           "scc_decomposition::scc_of_state"));
    scc_decomposition d(&aut);
    d.compute();
    // The one-state automaton has only component 0, so 1 and 5 are out of range.
    EXPECT_DEATH(d.is_trivial(1),
                 test::failed_assertion_in("scc.cc", "scc_decomposition::at"));
    EXPECT_DEATH(d.states_in(5),
                 test::failed_assertion_in("scc.cc", "scc_decomposition::at"));
    // State 7 does not exist in this automaton, so the decomposition has no number for it.
    graph_automaton::numbered_state stranger(7, std::make_shared<int>(0));
    EXPECT_DEATH(d.scc_of_state(&stranger),
                 test::failed_assertion_in("scc.cc",
                                           "scc_decomposition::scc_of_state"));
  }
}
