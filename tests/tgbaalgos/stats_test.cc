/*
 * Tests the automaton statistics: reachable state and transition counts, sub-transition counts
 * that weigh each condition by its satisfying assignments, nondeterminism and completeness checks,
 * explicit state counts and the format-driven stat_printer. Most cases build a small
 * graph_automaton from edges and compare each measure with hand-worked numbers. The props helper
 * creates the variables and hands them over to the automaton, and several tests end by expecting
 * live() back at zero. Sub-transition counts are checked against fixed values, against saturation
 * at the uint64 maximum once 64 or more variables are involved, and against a reference
 * enumeration on random conditions.
 */
#include "support/automata.hh"
#include "support/formulas.hh"
#include "tgba/tgbaexplicit.hh"
#include "tgbaalgos/isdet.hh"
#include "tgbaalgos/stats.hh"
#include "tgbaalgos/statsprinter.hh"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace vesk;
using vesk::test::graph_automaton;
using vesk::test::graph_edge;

namespace
{
  // Builds distinct names p0, p1, ... so each prop_var call below registers a new variable.
  std::string
  numbered_prop_name(int i)
  {
    std::ostringstream os;
    os << 'p' << i;
    return os.str();
  }

  // Propositions a and b, claimed for the automaton under test.
  struct props
  {
    // Declared before a and b, whose initializers register their variables in this dictionary
    // under owner, so the declaration order matters.
    bdd_dict dict;
    int owner;
    bdd a = test::prop_var(dict, "a", &owner);
    bdd b = test::prop_var(dict, "b", &owner);

    // The automaton claims the variables before the owner's claim is dropped, so at no moment do
    // they lack a claimant.
    void
    hand_over(const tgba* aut)
    {
      dict.claim_all_vars_of(&owner, aut);
      dict.release_all_vars_of(&owner);
    }
  };

  struct measure_case
  {
    const char* name;
    // Conditions of the self-loops of one state, by name: "a", "!a", "b",
    // "1"; an empty list leaves the state without transition.
    std::vector<const char*> loops;
    // Expected results: every listed loop counts as a transition, even a false one, while
    // sub_transitions counts satisfying assignments over the variables seen so far.
    unsigned transitions;
    std::uint64_t sub_transitions;
    unsigned nondeterministic;
    bool complete;
  };

  void
  PrintTo(const measure_case& c, std::ostream* os)
  {
    *os << c.name;
  }

  // Worked example for overlap: a and !a each have one assignment over {a} and true has two,
  // giving 4, and the true loop overlaps both, so the single state is nondeterministic. For
  // new_variable_rescales, a counts 1 over {a}, b then doubles that to 2 and adds its own 2 over
  // {a,b}, giving 4; it is incomplete because !a&!b is not covered.
  const measure_case measure_cases[] = {
    {"no_transition", {}, 0, 0, 0, false},
    {"true_loop", {"1"}, 1, 1, 0, true},
    {"a_and_not_a", {"a", "!a"}, 2, 2, 0, true},
    {"overlap", {"a", "!a", "1"}, 3, 4, 1, true},
    {"new_variable_rescales", {"a", "b"}, 2, 4, 1, false},
    {"false_adds_nothing", {"a", "0"}, 2, 1, 0, false},
  };

  class measures : public testing::TestWithParam<measure_case>
  {
  };

  TEST_P(measures, counts_determinism_and_completeness)
  {
    const measure_case& c = GetParam();
    props p;
    std::vector<graph_edge> edges;
    for (std::string l : c.loops)
      {
        // Any name other than a, !a, b or 0 yields true, which is how "1" is read.
        bdd cond = l == "a" ? p.a : l == "!a" ? !p.a : l == "b" ? p.b
          : l == "0" ? bddfalse : bddtrue;
        edges.push_back({0, 0, cond});
      }
    graph_automaton aut(&p.dict, 0, edges);
    p.hand_over(&aut);

    reachable_counts rc = count_reachable(&aut);
    EXPECT_EQ(rc.states, 1u);
    EXPECT_EQ(rc.transitions, c.transitions);
    reachable_sub_counts sc = count_reachable_with_subtransitions(&aut);
    EXPECT_EQ(sc.states, 1u);
    EXPECT_EQ(sc.transitions, c.transitions);
    EXPECT_EQ(sc.sub_transitions, c.sub_transitions);
    EXPECT_EQ(nondeterministic_state_total(&aut), c.nondeterministic);
    // Determinism is expected exactly when no state is nondeterministic.
    EXPECT_EQ(is_deterministic_automaton(&aut), c.nondeterministic == 0);
    EXPECT_EQ(is_complete_automaton(&aut), c.complete);
    EXPECT_EQ(aut.live(), 0);
  }

  // Each instance is named after its case, which PrintTo also prints on failure.
  INSTANTIATE_TEST_SUITE_P(cases, measures, testing::ValuesIn(measure_cases),
                           [](const auto& info) { return info.param.name; });

  TEST(stats, transitions_to_known_states_count_too)
  {
    bdd_dict dict;
    // Both 0→1 edges are counted, and reaching state 0 again from 1 adds no state.
    graph_automaton aut(&dict, 0, {{0, 1}, {0, 1}, {1, 0}, {1, 2}, {2, 2}});
    reachable_counts c = count_reachable(&aut);
    EXPECT_EQ(c.states, 3u);
    EXPECT_EQ(c.transitions, 5u);
    std::ostringstream os;
    count_reachable_with_subtransitions(&aut).write(os);
    // write prints sub-transitions, transitions and states in that order; here the 5
    // sub-transitions equal the 5 transitions.
    EXPECT_EQ(os.str(), "sub trans.: 5\ntransitions: 5\nstates: 3\n");
    EXPECT_EQ(aut.live(), 0);
  }

  TEST(stats, nondeterministic_states_are_counted_over_the_whole_automaton)
  {
    props p;
    // State 0 (a and true) and state 1 (a and a&b) have overlapping conditions; state 2 with a and
    // !a does not.
    graph_automaton aut(&p.dict, 0,
                        {{0, 1, p.a}, {0, 2, bddtrue}, {1, 1, p.a},
                         {1, 2, p.a & p.b}, {2, 2, p.a}, {2, 2, (!p.a)}});
    p.hand_over(&aut);
    // With true the expected count covers both overlapping states; with false it is 1.
    EXPECT_EQ(count_nondeterministic_states(&aut, true), 2u);
    EXPECT_EQ(count_nondeterministic_states(&aut, false), 1u);
    EXPECT_FALSE(is_deterministic_automaton(&aut));
    // Incomplete because state 1 has no transition for !a.
    EXPECT_FALSE(is_complete_automaton(&aut));
    EXPECT_EQ(aut.live(), 0);
  }

  // Timed automata easily use more than 32 variables: the count must
  // neither overflow into nonsense nor enumerate 2^n assignments.
  TEST(stats, sub_transitions_saturate_instead_of_wrapping)
  {
    struct sizes
    {
      int vars;
      std::uint64_t expected;
    };
    constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    // All variables first: the package's support computation leaks its
    // scratch array when the variable count grows between two calls.
    bdd_dict dict;
    int owner;
    std::vector<bdd> vars;
    for (int i = 0; i < 90; ++i)
      vars.push_back(test::prop_var(dict, numbered_prop_name(i), &owner));
    // With 31 variables the true loop counts 2^31 and the cube adds 1; at 64 variables 2^64 no
    // longer fits in uint64, so the maximum is expected.
    for (sizes sz : {sizes{31, (std::uint64_t{1} << 31) + 1},
                     sizes{40, (std::uint64_t{1} << 40) + 1},
                     sizes{63, (std::uint64_t{1} << 63) + 1},
                     sizes{64, max}, sizes{90, max}})
      {
        bdd cube = bddtrue;
        for (int i = 0; i < sz.vars; ++i)
          cube &= vars[i];
        // One transition over every variable (1 assignment), then one
        // labelled true (2^vars assignments).
        graph_automaton aut(&dict, 0, {{0, 0, cube}, {0, 0, bddtrue}});
        EXPECT_EQ(count_reachable_with_subtransitions(&aut).sub_transitions,
                  sz.expected)
          << sz.vars;
      }
    dict.release_all_vars_of(&owner);
  }

  TEST(stats, rescaling_saturates_too)
  {
    bdd_dict dict;
    int owner;
    bdd first = test::prop_var(dict, "q", &owner);
    bdd cube = bddtrue;
    for (int i = 0; i < 70; ++i)
      cube &= test::prop_var(dict, numbered_prop_name(i), &owner);
    // 2 transitions over q (2 assignments), then 70 new variables.
    graph_automaton aut(&dict, 0, {{0, 0, first}, {0, 0, (!first)}, {0, 0, cube}});
    dict.claim_all_vars_of(&owner, &aut);
    dict.release_all_vars_of(&owner);
    // q and !q give 2 over {q}; the cube's 70 new variables would rescale this by 2^70, which
    // overflows, so the maximum is expected.
    EXPECT_EQ(count_reachable_with_subtransitions(&aut).sub_transitions,
              std::numeric_limits<std::uint64_t>::max());
  }

  // The count works on the graph of each condition; on random conditions
  // it must agree with enumerating the satisfying assignments one by one
  // over the variables met so far, rescaling when new ones appear.
  TEST(stats, sub_transitions_agree_with_enumerating_assignments)
  {
    bdd_dict dict;
    int owner;
    std::vector<bdd> vars;
    for (int i = 0; i < 8; ++i)
      vars.push_back(test::prop_var(dict, numbered_prop_name(i), &owner));
    // A fixed seed keeps the 200 rounds reproducible.
    std::mt19937 gen(7);
    for (int round = 0; round < 200; ++round)
      {
        std::vector<graph_edge> edges;
        for (int t = 1 + gen() % 5; t > 0; --t)
          {
            bdd c = bddfalse;
            for (int k = gen() % 4; k > 0; --k)
              {
                bdd cube = bddtrue;
                for (const bdd& v : vars)
                  switch (gen() % 6)
                    {
                    case 0: cube &= v; break;
                    case 1: cube &= !v; break;
                    default: break;
                    }
                c |= cube;
              }
            // Some conditions are forced to true so that its count over all seen variables is
            // exercised.
            if (gen() % 7 == 0)
              c = bddtrue;
            edges.push_back({0, 0, c});
          }

        bdd seen = bddtrue;
        std::uint64_t expected = 0;
        for (const graph_edge& e : edges)
          {
            bdd c = e.cond;
            if (c != bddtrue && c != bddfalse)
              {
                // fresh is the cube of this condition's variables not yet in seen; bdd_high walks
                // it one variable at a time, doubling expected for each new variable.
                bdd fresh = bdd_exist(bdd_support(c), seen);
                if (fresh != bddtrue)
                  {
                    seen &= fresh;
                    for (bdd v = fresh; v != bddtrue; v = bdd_high(v))
                      expected <<= 1;
                  }
              }
            // Each pass removes one complete assignment over seen from c, so the loop counts
            // assignments: true counts all 2^|seen|, false adds nothing.
            for (; c != bddfalse; ++expected)
              c &= !bdd_satoneset(c, seen, bddtrue);
          }

        graph_automaton aut(&dict, 0, edges);
        EXPECT_EQ(count_reachable_with_subtransitions(&aut).sub_transitions,
                  expected)
          << round;
      }
    dict.release_all_vars_of(&owner);
  }

  TEST(stats, number_of_states_of_explicit_and_other_automata)
  {
    bdd_dict dict;
    tgba_explicit_number numbers(&dict);
    numbers.append_transition(0, 1);
    // number_of_states is expected to count every interned state, reachable or not: 0, 1 and 7
    // give 3.
    numbers.intern_state(7);   // not reachable
    EXPECT_EQ(number_of_states(&numbers), 3u);
    sba_explicit_number sba_numbers(&dict);
    sba_numbers.append_transition(0, 0);
    sba_numbers.intern_state(3);
    EXPECT_EQ(number_of_states(&sba_numbers), 2u);
    tgba_explicit_string strings(&dict);
    strings.append_transition("x", "y");
    strings.intern_state("z");
    EXPECT_EQ(number_of_states(&strings), 2u);
  }

  TEST(stat_printer, fills_the_directives_the_format_uses)
  {
    props p;
    graph_automaton aut(&p.dict, 0,
                        {{0, 1, p.a}, {0, 0, !p.a}, {1, 1, p.b}, {1, 0, !p.b}});
    p.hand_over(&aut);
    ltl::formula* f = test::prop("a");
    std::ostringstream os;
    // The unknown directive %x is copied verbatim and %% gives one %; the 0.5 passed to write_for
    // comes out at %r. The 8 matches the sub-transition count: a and !a give 2 over {a}, b
    // rescales that to 4, and b and !b add 2 each.
    stat_printer sp(os, "%f: %s %e %t %a %c %S %n %d %p %r %x %%");
    sp.write_for(&aut, f, 0.5);
    EXPECT_EQ(os.str(), "a: 2 4 8 0 1 1 0 1 1 0.5 %x %");
    f->release();
  }

  TEST(stat_printer, computes_nothing_that_is_not_asked)
  {
    std::ostringstream os;
    stat_printer sp(os, "plain text");
    // Asking anything of the automaton would fail on a null one.
    sp.write_for(nullptr);
    EXPECT_EQ(os.str(), "plain text");

    bdd_dict dict;
    graph_automaton aut(&dict, 0, {{0, 0}});
    std::ostringstream os2;
    stat_printer only_states(os2, "%s and %x, %d");
    only_states.write_for(&aut);
    only_states.write_for(&aut);
    // The two writes add no separator, so their outputs run together.
    EXPECT_EQ(os2.str(), "1 and %x, 11 and %x, 1");
  }
}
