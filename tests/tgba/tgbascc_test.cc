/*
 * Tests for scc_decomposition, tgba_scc and future_conditions_collector. They cover the texts that
 * show SCC numbers and future condition lists, agreement of the collected sets with a recursive
 * definition and with reachability computed by brute force, the absence of deep recursion on a
 * long chain, time bounds on chains of diamonds, forwarding to the wrapped automaton, and
 * assertions for unreachable states. The expected numbers show that sink components are numbered 0
 * and that a component's number is higher the further it lies upstream.
 */
#include "support/automata.hh"
#include "support/death.hh"
#include "support/formula_reader.hh"
#include "tgba/bdddict.hh"
#include "tgba/bddprint.hh"
#include "tgba/futurecondcol.hh"
#include "tgba/tgbaexplicit.hh"
#include "tgba/tgbascc.hh"

#include <gtest/gtest.h>

#include <pthread.h>

#include <chrono>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace vesk;
using test::graph_automaton;

namespace
{
  std::set<int>
  ids(const scc_decomposition::condition_set& s)
  {
    // bdds are compared through their ids, so two sets of conditions can be checked with EXPECT_EQ
    // on sets of ints.
    std::set<int> res;
    for (const bdd& b : s)
      res.insert(b.id());
    return res;
  }

  struct text_case
  {
    const char* name;
    std::vector<std::pair<int, int>> edges;
    // The condition of edge k is the proposition named conds[k].
    std::vector<const char*> conds;
    // State number, view text, collector text.
    std::vector<std::tuple<int, std::string, std::string>> texts;
  };

  void
  PrintTo(const text_case& c, std::ostream* os)
  {
    *os << c.name;
  }

  class scc_texts : public testing::TestWithParam<text_case>
  {
  };

  TEST_P(scc_texts, show_numbers_and_future_conditions)
  {
    const text_case& c = GetParam();
    bdd_dict d;
    int owner;
    std::vector<test::graph_edge> edges;
    for (std::size_t k = 0; k < c.edges.size(); ++k)
      edges.push_back({c.edges[k].first, c.edges[k].second,
                       test::prop_var(d, c.conds[k], &owner)});
    graph_automaton g(&d, 0, edges);
    {
      tgba_scc plain(&g);
      tgba_scc shown(&g, true);
      future_conditions_collector quiet(&g);
      future_conditions_collector loud(&g, true);
      for (auto& [n, view, collector] : c.texts)
        {
          auto live = std::make_shared<int>(0);
          // A state built apart from g, known to the views by its number alone.
          graph_automaton::numbered_state probe(n, live);
          EXPECT_EQ(plain.state_to_string(&probe), "s" + std::to_string(n));
          EXPECT_EQ(quiet.state_to_string(&probe), "s" + std::to_string(n));
          EXPECT_EQ(shown.state_to_string(&probe), view);
          EXPECT_EQ(loud.state_to_string(&probe), collector);
        }
    }
    EXPECT_EQ(g.live(), 0);
    d.release_all_vars_of(&owner);
  }

  // The expected texts hold a backslash followed by n, not a newline. In the chain 0->1->2 the
  // sink s2 is #0 and each earlier state counts up by one.
  const text_case text_cases[] = {
    {"no_successor", {}, {}, {{0, "s0\\nSCC #0", "s0\\nSCC #0\\n[]"}}},
    {"self_loop", {{0, 0}}, {"a"}, {{0, "s0\\nSCC #0", "s0\\nSCC #0\\n[a]"}}},
    {"chain",
     {{0, 1}, {1, 2}},
     {"a", "b"},
     {{0, "s0\\nSCC #2", "s0\\nSCC #2\\n[a, b]"},
      {1, "s1\\nSCC #1", "s1\\nSCC #1\\n[b]"},
      {2, "s2\\nSCC #0", "s2\\nSCC #0\\n[]"}}},
    {"cycle_then_exit",
     {{0, 1}, {1, 0}, {1, 2}, {2, 2}},
     {"a", "b", "c", "d"},
     {{0, "s0\\nSCC #1", "s0\\nSCC #1\\n[a, b, c, d]"},
      {2, "s2\\nSCC #0", "s2\\nSCC #0\\n[d]"}}},
  };

  INSTANTIATE_TEST_SUITE_P(cases, scc_texts, testing::ValuesIn(text_cases));

  // The sets as first defined: recursively from each SCC, each successor
  // collected again whenever it is reached.
  void
  collect_recursively(const scc_decomposition& sccs, unsigned n,
                      std::vector<scc_decomposition::condition_set>& res)
  {
    scc_decomposition::condition_set set = sccs.conditions_of(n);
    for (const auto& [m, c] : sccs.successors_of(n))
      {
        // A shared successor is collected again on every path that reaches it, which is affordable
        // only on these small graphs. res must already have one slot per component.
        collect_recursively(sccs, m, res);
        set.insert(c);
        set.insert(res[m].begin(), res[m].end());
      }
    res[n] = set;
  }

  // Against the recursive definition, and against brute force for the
  // conditions of transitions inside the SCCs reachable from a state;
  // SCC numbers against mutual reachability.
  TEST(future_conditions_collector, agrees_with_its_definition)
  {
    std::mt19937 gen(3);
    for (int round = 0; round < 40; ++round)
      {
        bdd_dict d;
        test::random_graph_shape shape;
        shape.states = 1 + gen() % 6;
        shape.density = 0.3;
        auto g = test::random_graph_automaton(gen, d, shape);
        test::automaton_walk w = test::walk(g.get());
        std::size_t n = w.states.size();
        std::vector<std::vector<bool>> reach(n, std::vector<bool>(n, false));
        for (std::size_t i = 0; i < n; ++i)
          reach[i][i] = true;
        // A fixed point over all edges: whenever i reaches an edge's source, it also reaches its
        // destination. The loop stops when a pass adds nothing.
        for (bool changed = true; changed;)
          {
            changed = false;
            for (const test::edge& e : w.edges)
              for (std::size_t i = 0; i < n; ++i)
                {
                  std::size_t s = w.index_of(e.source);
                  std::size_t t = w.index_of(e.dest);
                  if (reach[i][s] && !reach[i][t])
                    reach[i][t] = changed = true;
                }
          }
        scc_decomposition sccs(g.get());
        sccs.compute();
        std::vector<scc_decomposition::condition_set> reference(
          sccs.component_count());
        // The initial component reaches every component of the walked states, so every slot used
        // below gets filled.
        collect_recursively(sccs, sccs.initial_component(), reference);
        {
          future_conditions_collector fc(g.get());
          for (std::size_t i = 0; i < n; ++i)
            {
              const auto& set = fc.future_conditions(w.states[i]);
              EXPECT_EQ(ids(set),
                        ids(reference[sccs.scc_of_state(w.states[i])]));
              for (const test::edge& e : w.edges)
                {
                  std::size_t s = w.index_of(e.source);
                  std::size_t t = w.index_of(e.dest);
                  // The edge lies inside an SCC that i reaches when its ends reach each other, so
                  // its condition must be in i's set.
                  if (reach[i][s] && reach[s][t] && reach[t][s])
                    {
                      EXPECT_TRUE(set.count(e.cond));
                    }
                }
              for (std::size_t j = 0; j < n; ++j)
                EXPECT_EQ(fc.scc_of_state(w.states[i])
                            == fc.scc_of_state(w.states[j]),
                          reach[i][j] && reach[j][i]);
            }
        }
      }
  }

  // Runs f on a thread with a small stack, so that a recursion as deep
  // as a long chain of SCCs overflows it.
  template <typename F>
  void
  on_small_stack(F f)
  {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // 256 KiB is small enough that a recursion as deep as the long chain below overflows it.
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t t;
    // The lambda captures nothing, so it converts to the plain function pointer that
    // pthread_create needs. f is passed by address and outlives the thread because of the join.
    auto run = [](void* arg) -> void* {
      (*static_cast<F*>(arg))();
      return nullptr;
    };
    ASSERT_EQ(pthread_create(&t, &attr, run, &f), 0);
    pthread_join(t, nullptr);
    pthread_attr_destroy(&attr);
  }

  // A long chain of states: no recursion over the chain of SCCs.
  TEST(future_conditions_collector, long_chain)
  {
    bdd_dict d;
    int owner;
    bdd a = test::prop_var(d, "a", &owner);
    tgba_explicit_number chain(&d);
    const int length = 40000;
    // 40000 edges and 40001 states, every edge reading a.
    for (int i = 0; i < length; ++i)
      chain.append_transition(i, i + 1).condition = a;
    d.claim_all_vars_of(&owner, &chain);
    d.release_all_vars_of(&owner);
    std::string text;
    on_small_stack([&chain, &text]() {
      future_conditions_collector fc(&chain, true);
      state* i = chain.initial_state();
      text = fc.state_to_string(i);
      i->release();
    });
    // The initial state lies 40000 components upstream of the sink, so its number is 40000. Its
    // set is just [a].
    EXPECT_EQ(text, "0\\nSCC #" + std::to_string(length) + "\\n[a]");
  }

  // A chain of diamonds has 2^n paths through its graph of SCCs; each set
  // must be built once, not once per path.
  TEST(future_conditions_collector, chain_of_diamonds)
  {
    bdd_dict d;
    int owner;
    std::vector<bdd> props;
    for (int k = 0; k < 4; ++k)
      props.push_back(test::prop_var(d, "p" + std::to_string(k), &owner));
    tgba_explicit_number g(&d);
    const int diamonds = 60;
    for (int k = 0; k < diamonds; ++k)
      {
        // Diamond k spans states 3k to 3k+3, and its bottom 3k+3 is the top of diamond k+1. Sixty
        // diamonds give 2^60 paths.
        int top = 3 * k;
        g.append_transition(top, top + 1).condition = props[0];
        g.append_transition(top, top + 2).condition = props[1];
        g.append_transition(top + 1, top + 3).condition = props[2];
        g.append_transition(top + 2, top + 3).condition = props[3];
      }
    d.claim_all_vars_of(&owner, &g);
    d.release_all_vars_of(&owner);
    auto start = std::chrono::steady_clock::now();
    future_conditions_collector fc(&g);
    auto spent = std::chrono::steady_clock::now() - start;
    EXPECT_LT(spent, std::chrono::seconds(10));
    state* i = g.initial_state();
    // Every diamond uses the same four propositions, so the initial state's set has four
    // conditions.
    EXPECT_EQ(fc.future_conditions(i).size(), 4u);
    i->release();
  }

  TEST(tgba_scc, forwards_to_the_wrapped_automaton)
  {
    bdd_dict d;
    int owner;
    bdd a = test::prop_var(d, "a", &owner);
    bdd c = test::acc_var(d, "c", &owner);
    graph_automaton g(&d, 0, {{0, 1, a, c}, {1, 0, !a}}, c, !c);
    {
      tgba_scc v(&g);
      EXPECT_EQ(v.all_acceptance_conditions(), c);
      EXPECT_EQ(v.negated_acceptance_conditions(), !c);
      EXPECT_EQ(v.get_dict(), &d);
      state* i = v.initial_state();
      EXPECT_EQ(v.condition_union(i), a);
      // States 0 and 1 form one cycle and so one component, which is also the sink, numbered 0.
      EXPECT_EQ(v.scc_of_state(i), 0u);
      std::unique_ptr<tgba_succ_iterator> it(v.successors(i));
      it->to_first();
      EXPECT_EQ(it->transition_acceptance(), c);
      it.reset();
      i->release();
    }
    // The wrapped automaton's own cache keeps one copy.
    EXPECT_EQ(g.live(), 1);
    d.release_all_vars_of(&owner);
  }

  TEST(tgba_scc_death, unreachable_states_have_no_scc)
  {
    bdd_dict d;
    // State 1 leads to 0, but nothing leads to 1, so it is never reached from the initial state.
    graph_automaton g(&d, 0, {{0, 0}, {1, 0}});
    tgba_scc v(&g, true);
    auto live = std::make_shared<int>(0);
    graph_automaton::numbered_state unreachable(1, live);
    EXPECT_DEATH(v.scc_of_state(&unreachable),
                 test::failed_assertion_in("scc.cc",
                                           "scc_decomposition::scc_of_state"));
    // With the flag set, the text of a state looks up its SCC number, so it fails in the same
    // assertion.
    EXPECT_DEATH(v.state_to_string(&unreachable),
                 test::failed_assertion_in("scc.cc",
                                           "scc_decomposition::scc_of_state"));
    future_conditions_collector fc(&g);
    EXPECT_DEATH(fc.future_conditions(&unreachable),
                 test::failed_assertion_in("scc.cc",
                                           "scc_decomposition::scc_of_state"));
  }
}
