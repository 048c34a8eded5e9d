/*
 * Tests weak_deterministic_complement on small graph automata. It checks the successors of the
 * complement's initial state over a table of edge shapes, the sink state the complement adds,
 * inputs without acceptance conditions, the complemented language on random weak deterministic
 * inputs, and assertion deaths on states from another automaton. Most tests destroy the complement
 * and release every state they took before reading the input's live() count, so any input state
 * still held by the complement shows up as a nonzero count.
 */
#include "ltlast/constant.hh"
#include "support/automata.hh"
#include "support/death.hh"
#include "support/lasso.hh"
#include "tgba/bdddict.hh"
#include "tgba/wdbacomp.hh"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace vesk;
using test::graph_automaton;

namespace
{
  using listed = test::listed_transition;

  // Edges of the initial state; acc marks the input's condition.
  struct comp_case
  {
    const char* name;
    // Condition 0: true, 1: a, 2: !a.
    std::vector<std::tuple<int, int, bool>> edges;
    // Expected successors as (state text, condition index, acceptance). Each input edge keeps its
    // destination and condition but has its acceptance flipped. A letter the input leaves unread
    // goes to the sink "(*)" with c set.
    std::vector<std::tuple<std::string, int, bool>> expected;
  };

  // Lets gtest print a parameter by its case name in failure messages instead of dumping the
  // struct.
  void
  PrintTo(const comp_case& c, std::ostream* os)
  {
    *os << c.name;
  }

  class complement_successors : public testing::TestWithParam<comp_case>
  {
  };

  // Builds edges only from state 0 for the case. It then checks that the complement keeps the
  // acceptance set c and !c unchanged, and that the initial state's conditions cover every
  // valuation.
  TEST_P(complement_successors, of_the_initial_state)
  {
    bdd_dict d;
    int owner;
    bdd a = test::prop_var(d, "a", &owner);
    bdd c = test::acc_var(d, "c", &owner);
    // The condition indices of comp_case select from this array.
    const bdd conds[] = {bddtrue, a, !a};
    std::vector<test::graph_edge> edges;
    for (auto [dst, cond, acc] : GetParam().edges)
      edges.push_back({0, dst, conds[cond], acc ? c : bddfalse});
    graph_automaton g(&d, 0, edges, c, !c);
    std::vector<listed> expected;
    for (auto& [dest, cond, acc] : GetParam().expected)
      expected.push_back({dest, conds[cond], acc ? c : bddfalse});
    {
      // The inner block destroys the complement before live() is read at the end of the test.
      std::unique_ptr<tgba> comp(weak_deterministic_complement(&g));
      EXPECT_EQ(comp->all_acceptance_conditions(), c);
      EXPECT_EQ(comp->negated_acceptance_conditions(), !c);
      state* i = comp->initial_state();
      EXPECT_EQ(test::transitions_from(*comp, i), expected);
      EXPECT_EQ(comp->condition_union(i), bddtrue);
      i->release();
    }
    EXPECT_EQ(g.live(), 0);
    d.release_all_vars_of(&owner);
  }

  // In "incomplete" the input reads only a, so !a leads to the accepting sink. In
  // "only_the_first_true_transition" the first true edge already covers every letter, so the
  // second edge and any sink edge are absent.
  const comp_case comp_cases[] = {
    {"complete", {{1, 1, false}, {2, 2, true}},
     {{"s1", 1, true}, {"s2", 2, false}}},
    {"incomplete", {{1, 1, false}}, {{"s1", 1, true}, {"(*)", 2, true}}},
    {"no_transition", {}, {{"(*)", 0, true}}},
    {"accepting_input_transition", {{1, 0, true}}, {{"s1", 0, false}}},
    {"only_the_first_true_transition", {{1, 0, false}, {2, 0, false}},
     {{"s1", 0, true}}},
  };

  INSTANTIATE_TEST_SUITE_P(cases, complement_successors,
                           testing::ValuesIn(comp_cases));

  // An input with no edges complements to one true edge from the initial state into the sink.
  TEST(weak_deterministic_complement, the_sink)
  {
    bdd_dict d;
    graph_automaton g(&d, 0, {});
    {
      std::unique_ptr<tgba> comp(weak_deterministic_complement(&g));
      state* i = comp->initial_state();
      std::unique_ptr<tgba_succ_iterator> it(comp->successors(i));
      it->to_first();
      // Each destination() call returns a separate state object that must be released; the loop at
      // the end releases both.
      state* sink = it->destination();
      state* other = it->destination();
      // The iterator is destroyed before the states are used, so sink and other must stay valid
      // without it.
      it.reset();
      EXPECT_EQ(comp->state_to_string(sink), "(*)");
      EXPECT_EQ(sink->compare(other), 0);
      EXPECT_EQ(sink->hash_value(), 0u);
      // In the state order, the initial state compares below the sink and the sink above it.
      EXPECT_LT(i->compare(sink), 0);
      EXPECT_GT(sink->compare(i), 0);
      EXPECT_EQ(test::transitions_from(*comp, sink),
                (std::vector<listed>{
                  {"(*)", bddtrue, comp->all_acceptance_conditions()}}));
      EXPECT_EQ(comp->condition_variables(sink), bddtrue);
      // The sink has no counterpart in the input, so projecting it gives null. The initial state
      // projects to input state 0, which must then be released.
      EXPECT_EQ(comp->projected_state(sink, &g), nullptr);
      state* p = comp->projected_state(i, &g);
      EXPECT_EQ(graph_automaton::number_of(p), 0);
      p->release();
      for (state* s : {i, sink, other})
        s->release();
    }
    EXPECT_EQ(g.live(), 0);
  }

  // Without acceptance conditions every infinite run of the input
  // accepts: only the sink's transitions may accept in the complement.
  TEST(weak_deterministic_complement, input_without_acceptance)
  {
    bdd_dict d;
    int owner;
    bdd a = test::prop_var(d, "a", &owner);
    graph_automaton universal(&d, 0, {{0, 0}});
    graph_automaton only_a(&d, 0, {{0, 0, a}});
    {
      std::unique_ptr<tgba> comp(weak_deterministic_complement(&universal));
      ltl::formula* t = ltl::constant::true_node();
      // The complement registers under itself the acceptance variable of the constant true
      // formula. That variable alone is its acceptance set.
      ASSERT_TRUE(d.holds_acceptance_var(t, comp.get()));
      EXPECT_EQ(comp->all_acceptance_conditions(),
                bdd_ithvar(d.acc_map.at(t)));
      state* i = comp->initial_state();
      // The input's true self-loop comes back unmarked and no sink edge is needed, so no run of
      // the complement accepts.
      EXPECT_EQ(test::transitions_from(*comp, i),
                (std::vector<listed>{{"s0", bddtrue, bddfalse}}));
      i->release();
      // One true self-loop complements to the empty language.
      for (bool x : {false, true})
        {
          test::lasso_word w{{{{"a", x}}}, 0};
          EXPECT_FALSE(test::accepts(comp.get(), w));
        }
      std::unique_ptr<tgba> comp_a(weak_deterministic_complement(&only_a));
      // The input has no !a edge, so the complement leaves through the accepting sink on the
      // second letter and accepts. On always_a it stays on the unmarked loop and rejects.
      test::lasso_word sometimes_not_a{{{{"a", true}}, {{"a", false}}}, 0};
      test::lasso_word always_a{{{{"a", true}}}, 0};
      EXPECT_TRUE(test::accepts(comp_a.get(), sometimes_not_a));
      EXPECT_FALSE(test::accepts(comp_a.get(), always_a));
    }
    EXPECT_EQ(universal.live(), 0);
    EXPECT_EQ(only_a.live(), 0);
    d.release_all_vars_of(&owner);
  }

  // A random deterministic automaton over a and b whose SCCs are each
  // accepting (all inner transitions carry c) or not (none does).
  std::unique_ptr<graph_automaton>
  random_weak_deterministic(std::mt19937& gen, bdd_dict& d, bool with_acc)
  {
    int token;
    bdd a = test::prop_var(d, "a", &token);
    bdd b = test::prop_var(d, "b", &token);
    bdd c = with_acc ? test::acc_var(d, "c", &token) : bddfalse;
    const bdd letters[] = {a & b, a & !b, (!a) & b, (!a) & !b};
    // Between 1 and 4 states.
    int n = 1 + gen() % 4;
    // target[s][l]: where letter l leads from s, or -1.
    std::vector<std::vector<int>> target(n, std::vector<int>(4));
    for (auto& row : target)
      for (int& t : row)
        t = static_cast<int>(gen() % (n + 1)) - 1;
    std::vector<std::vector<bool>> reach(n, std::vector<bool>(n, false));
    for (int s = 0; s < n; ++s)
      reach[s][s] = true;
    // For every edge s->t, anything that reaches s also reaches t. n rounds cover paths of up to n
    // edges, which is enough to fill the whole reachability table.
    for (int k = 0; k < n; ++k)
      for (int s = 0; s < n; ++s)
        for (int t : target[s])
          if (t >= 0)
            for (int u = 0; u < n; ++u)
              if (reach[u][s])
                reach[u][t] = true;
    // An SCC is named by its smallest state.
    std::vector<int> scc(n);
    // Since reach[s][s] is true, the scan stops at s at the latest, so scc[s] is the smallest
    // state mutually reachable with s.
    for (int s = 0; s < n; ++s)
      for (int u = 0; u <= s; ++u)
        if (reach[s][u] && reach[u][s])
          {
            scc[s] = u;
            break;
          }
    std::vector<bool> accepting(n);
    // Drawn per state but only read at an SCC's smallest state.
    for (int s = 0; s < n; ++s)
      accepting[s] = gen() % 2;
    std::vector<test::graph_edge> edges;
    for (int s = 0; s < n; ++s)
      for (int t = 0; t < n; ++t)
        {
          // All letters with the same target become one edge, so each state keeps at most one edge
          // per letter.
          bdd cond = bddfalse;
          for (int l = 0; l < 4; ++l)
            if (target[s][l] == t)
              cond |= letters[l];
          if (cond == bddfalse)
            continue;
          bool inner = scc[s] == scc[t];
          // Edges between SCCs get a random mark: a run crosses them only finitely often, so the
          // mark cannot change acceptance.
          bool acc = inner ? accepting[scc[s]] : gen() % 2;
          edges.push_back({s, t, cond, acc ? c : bddfalse});
        }
    // Without acceptance, c is bddfalse, giving an empty acceptance set whose negation is bddtrue.
    auto res = std::make_unique<graph_automaton>(&d, 0, edges, c,
                                                 with_acc ? !c : bddtrue);
    // The variables registered under token are claimed for res before token's hold ends, so they
    // stay registered while res exists.
    d.claim_all_vars_of(&token, res.get());
    d.release_all_vars_of(&token);
    return res;
  }

  TEST(weak_deterministic_complement, language_is_the_complement)
  {
    // A fixed seed makes the rounds repeatable.
    std::mt19937 gen(41);
    test::word_agreement total;
    for (int round = 0; round < 80; ++round)
      {
        bdd_dict d;
        // Every fourth round builds an input without acceptance conditions.
        auto g = random_weak_deterministic(gen, d, round % 4 != 0);
        {
          std::unique_ptr<tgba> comp(weak_deterministic_complement(g.get()));
          auto not_in_input = [&g](const test::lasso_word& w) {
            return !test::accepts(g.get(), w);
          };
          test::word_agreement a =
            test::compare_on_random_words(gen, comp.get(), 12, not_in_input);
          EXPECT_EQ(a.disagreements, 0) << "round " << round;
          total += a;
        }
        EXPECT_EQ(g->live(), 0);
      }
    // Both kinds of words, for the complement and for the input.
    EXPECT_GT(total.accepted, 50);
    EXPECT_GT(total.rejected, 50);
  }

  // Passing a state of g to the complement's methods trips an assertion in wdbacomp.cc on each
  // call.
  TEST(weak_deterministic_complement_death, foreign_states)
  {
    bdd_dict d;
    graph_automaton g(&d, 0, {{0, 0}});
    std::unique_ptr<tgba> comp(weak_deterministic_complement(&g));
    state* foreign = g.initial_state();
    state* i = comp->initial_state();
    EXPECT_DEATH(i->compare(foreign),
                 test::failed_assertion("wdbacomp.cc", "o"));
    EXPECT_DEATH(comp->successors(foreign),
                 test::failed_assertion("wdbacomp.cc", "s"));
    EXPECT_DEATH(comp->state_to_string(foreign),
                 test::failed_assertion("wdbacomp.cc", "s"));
    EXPECT_DEATH(comp->condition_variables(foreign),
                 test::failed_assertion("wdbacomp.cc", "s"));
    EXPECT_DEATH(comp->projected_state(foreign, &g),
                 test::failed_assertion("wdbacomp.cc", "s2"));
    i->release();
    foreign->release();
  }
}
