#pragma once

// Random inputs for the tests of the automaton algorithms, and the
// language comparisons they share.

#include "ltlast/allnodes.hh"
#include "ltlvisit/apcollect.hh"
#include "misc/random.hh"
#include "parser/default_environment.hh"
#include "support/automata.hh"
#include "support/formula_reader.hh"
#include "support/formulas.hh"
#include "support/lasso.hh"
#include "support/named_props.hh"
#include "tgba/bdddict.hh"
#include "tgba/tgbaexplicit.hh"
#include "tgba/tgbatba.hh"
#include "tgbaalgos/randomgraph.hh"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace vesk::test
{
  struct ab_props : named_props
  {
    ab_props() : named_props({"a", "b"}) {}
  };

  // A random automaton over a and b with acc conditions, from seed.
  inline std::unique_ptr<tgba_explicit_string>
  random_input(bdd_dict& dict, const ab_props& props, unsigned seed, int n,
               float density, int acc)
  {
    seed_random(static_cast<int>(seed));
    return std::unique_ptr<tgba_explicit_string>(random_automaton(
      n, density, &props.set, &dict, acc, 0.4f, 0.5f,
      &ltl::default_environment::singleton()));
  }

  // The reachable part of a as an automaton that makes a new state per
  // query (states numbered in breadth-first order from 0).  It registers
  // no variable: a must outlive it.
  inline std::unique_ptr<graph_automaton>
  as_graph(const tgba* a)
  {
    automaton_walk w = walk(a);
    std::vector<graph_edge> edges;
    for (const edge& e : w.edges)
      edges.push_back({static_cast<int>(w.index_of(e.source)),
                       static_cast<int>(w.index_of(e.dest)), e.cond, e.acc});
    return std::make_unique<graph_automaton>(
      a->get_dict(), 0, std::move(edges), a->all_acceptance_conditions(),
      a->negated_acceptance_conditions());
  }

  // A loop on p in an explicit automaton, seen through a degeneralization
  // proxy, which registers only an acceptance variable of its own.
  struct wrapped_input
  {
    explicit wrapped_input(bdd_dict& d)
      : dict(d), inner(new tgba_explicit_number(&d))
    {
      p = prop_var(d, "p", inner.get());
      inner->append_transition(0, 0).condition = p;
      proxy = std::make_unique<tgba_sba_proxy>(inner.get());
    }

    // Deletes the proxy and the automaton behind it, then tells whether
    // out still holds the variable of p.
    bool
    p_held_after_the_inputs_go(const tgba* out)
    {
      proxy.reset();
      inner.reset();
      formula_holder fp(prop("p"));
      return dict.holds_proposition_var(fp.get(), out);
    }

    bdd_dict& dict;
    bdd p;
    std::unique_ptr<tgba_explicit_number> inner;
    std::unique_ptr<tgba_sba_proxy> proxy;
  };

  // The number of random lasso words (out of count) on which the two
  // automata disagree; expect 0.
  inline int
  language_differences(const tgba* left, const tgba* right,
                       const std::vector<std::string>& props,
                       std::mt19937& gen, int count)
  {
    int res = 0;
    for (int i = 0; i < count; ++i)
      {
        lasso_word w = random_word(gen, props);
        if (accepts(left, w) != accepts(right, w))
          ++res;
      }
    return res;
  }

  // Both walks visit states in breadth-first order following the
  // successor order, so a faithful copy gives the same edge list up to
  // the names of the states.
  inline void
  expect_same_transitions(const tgba* src, const tgba* copy,
                          bool with_acceptance)
  {
    test::automaton_walk ws = test::walk(src);
    test::automaton_walk wc = test::walk(copy);
    ASSERT_EQ(ws.states.size(), wc.states.size());
    ASSERT_EQ(ws.edges.size(), wc.edges.size());
    for (std::size_t i = 0; i < ws.edges.size(); ++i)
      {
        EXPECT_EQ(ws.index_of(ws.edges[i].source),
                  wc.index_of(wc.edges[i].source));
        EXPECT_EQ(ws.index_of(ws.edges[i].dest), wc.index_of(wc.edges[i].dest));
        EXPECT_EQ(ws.edges[i].cond, wc.edges[i].cond);
        EXPECT_EQ(wc.edges[i].acc,
                  with_acceptance ? ws.edges[i].acc : bddfalse);
      }
  }
}
