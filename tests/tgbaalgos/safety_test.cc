/*
 * Runs is_guarantee and is_weak_deterministic_safety over small graph automata that share one
 * acceptance condition f from a vars object. is_guarantee is checked twice per case: once
 * computing its own SCCs, and once reusing a caller's scc_decomposition. Reusing the decomposition
 * must leave the count of live state copies as it found it.
 */
#include "support/automata.hh"
#include "tgbaalgos/safety.hh"
#include "tgbaalgos/scc.hh"

#include <gtest/gtest.h>

#include <vector>

using namespace vesk;
using test::graph_automaton;
using test::graph_edge;

namespace
{
  struct safety_case
  {
    const char* name;
    std::vector<graph_edge> edges;
    bool guarantee;
    bool weak_safety;
  };

  struct vars
  {
    bdd_dict dict;
    int owner;
    bdd a = test::prop_var(dict, "a", &owner);
    bdd f = test::acc_var(dict, "f", &owner);
    // vars is declared before the automata, so a and f are released only after those automata are
    // gone.
    ~vars() { dict.release_all_vars_of(&owner); }
  };

  std::vector<safety_case>
  cases(const vars& v)
  {
    bdd a = v.a;
    bdd f = v.f;
    // In the last case the edge leaving 2 is never reached from initial state 0, so its missing f
    // does not count.
    return {
      {"no_accepting_scc", {{0, 1, a}, {1, 1, a}}, true, false},
      {"accepting_sink_on_true", {{0, 0, a, f}, {0, 1, !a, f}, {1, 1, bddtrue, f}},
       false, true},
      {"sink_on_true_after_a_prefix", {{0, 1, a, f}, {1, 1, bddtrue, f}}, true,
       true},
      {"two_loops_covering_true", {{0, 0, a, f}, {0, 0, !a, f}}, false, true},
      {"loop_on_a_proposition", {{0, 0, a, f}}, false, true},
      {"two_state_accepting_scc", {{0, 1, bddtrue, f}, {1, 0, bddtrue, f}},
       false, true},
      {"first_transition_lacks_the_condition", {{0, 0, a}, {0, 1, !a, f}},
       true, false},
      {"a_later_state_lacks_it", {{0, 1, a, f}, {1, 1, a}}, true, false},
      {"only_unreachable_transitions_lack_it",
       {{0, 0, bddtrue, f}, {2, 0, a}}, true, true},
    };
  }
}

TEST(safety, structural_tests_on_small_automata)
{
  vars v;
  for (const safety_case& c : cases(v))
    {
      graph_automaton g(&v.dict, 0, c.edges, v.f, !v.f);
      EXPECT_EQ(is_guarantee(&g), c.guarantee) << c.name;
      EXPECT_EQ(is_weak_deterministic_safety(&g), c.weak_safety) << c.name;
      {
        scc_decomposition d(&g);
        d.compute();
        // held is the number of copies the decomposition keeps; is_guarantee must neither add to
        // it nor release from it.
        int held = g.live();
        EXPECT_EQ(is_guarantee(&g, &d), c.guarantee) << c.name;
        EXPECT_EQ(g.live(), held) << c.name;
      }
      // Once the decomposition is destroyed, nothing may still hold a state copy.
      EXPECT_EQ(g.live(), 0) << c.name;
    }
}

TEST(safety, without_acceptance_conditions_every_run_is_safe)
{
  vars v;
  graph_automaton g(&v.dict, 0, {{0, 1, v.a}, {1, 0, !v.a}});
  EXPECT_TRUE(is_weak_deterministic_safety(&g));
  // The only SCC is accepting (no condition to meet) and has two states.
  EXPECT_FALSE(is_guarantee(&g));
  EXPECT_EQ(g.live(), 0);
}
