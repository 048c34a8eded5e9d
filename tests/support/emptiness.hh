#pragma once

// Independent references for the emptiness checks: a brute-force
// emptiness test on the reachable graph, a validator of accepting runs
// that walks them on the automaton, and random graphs to feed both.

#include "support/automata.hh"
#include "support/formula_reader.hh"
#include "tgba/bdddict.hh"
#include "tgba/state.hh"
#include "tgba/succiter.hh"
#include "tgba/tgba.hh"
#include "tgba/tgbaexplicit.hh"
#include "tgbaalgos/emptiness.hh"

#include <bdd.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace vesk::test
{
  // The reachable part of an automaton with the transitive closure of its
  // transitions.
  struct reachable_graph
  {
    automaton_walk w;
    // Source and destination index of each transition of w.edges.
    std::vector<std::pair<std::size_t, std::size_t>> arcs;
    std::vector<std::vector<bool>> reach;

    explicit reachable_graph(const tgba* a) : w(walk(a))
    {
      std::size_t n = w.states.size();
      reach.assign(n, std::vector<bool>(n, false));
      for (const edge& e: w.edges)
        {
          std::size_t s = w.index_of(e.source);
          std::size_t d = w.index_of(e.dest);
          arcs.emplace_back(s, d);
          reach[s][d] = true;
        }
      for (std::size_t k = 0; k < n; ++k)
        for (std::size_t i = 0; i < n; ++i)
          if (reach[i][k])
            for (std::size_t j = 0; j < n; ++j)
              if (reach[k][j])
                reach[i][j] = true;
    }

    std::size_t size() const { return w.states.size(); }

    bool
    same_component(std::size_t i, std::size_t j) const
    {
      return i == j || (reach[i][j] && reach[j][i]);
    }

    // The number of strongly connected components.
    std::size_t
    component_count() const
    {
      std::size_t n = 0;
      for (std::size_t i = 0; i < size(); ++i)
        {
          bool first = true;
          for (std::size_t j = 0; j < i && first; ++j)
            first = !same_component(i, j);
          n += first;
        }
      return n;
    }
  };

  // Whether a accepts no infinite word: no reachable strongly connected
  // component has an inner transition with the union of the acceptance
  // conditions of its inner transitions covering them all.
  inline bool
  language_is_empty(const tgba* a)
  {
    reachable_graph g(a);
    bdd all = a->all_acceptance_conditions();
    for (std::size_t root = 0; root < g.size(); ++root)
      {
        bdd acc = bddfalse;
        bool inner = false;
        for (std::size_t k = 0; k < g.arcs.size(); ++k)
          {
            auto [s, d] = g.arcs[k];
            // A transition inside the component has both ends in it and
            // closes a cycle.
            if (g.reach[s][d] && g.reach[d][s] && g.same_component(root, s))
              {
                inner = true;
                acc |= g.w.edges[k].acc;
              }
          }
        if (inner && (acc & all) == all)
          return false;
      }
    return true;
  }

  // What is wrong with run as an accepting run of a, or "" when nothing
  // is: it must start at the initial state, follow transitions of a with
  // their exact labels and acceptance conditions, and its non-empty cycle
  // must close and meet every acceptance condition.
  inline std::string
  run_defect(const tgba* a, const tgba_run* run)
  {
    if (run->cycle.empty())
      return "empty cycle";
    std::vector<const tgba_run::step*> steps;
    for (const tgba_run::step& st: run->prefix)
      steps.push_back(&st);
    for (const tgba_run::step& st: run->cycle)
      steps.push_back(&st);
    std::size_t loop = run->prefix.size();

    const state* init = a->initial_state();
    int first = init->compare(steps.front()->s);
    init->release();
    if (first != 0)
      return "the run does not start at the initial state";
    bdd seen = bddfalse;
    for (std::size_t k = 0; k < steps.size(); ++k)
      {
        const tgba_run::step& st = *steps[k];
        const state* next = steps[k + 1 < steps.size() ? k + 1 : loop]->s;
        bool found = false;
        std::unique_ptr<tgba_succ_iterator> it(a->successors(st.s));
        for (it->to_first(); !found && !it->done(); it->to_next())
          {
            const state* d = it->destination();
            found = d->compare(next) == 0
              && it->transition_condition() == st.label
              && it->transition_acceptance() == st.acc;
            d->release();
          }
        if (!found)
          return "step " + std::to_string(k) + " from "
            + a->state_to_string(st.s) + " follows no transition";
        if (k >= loop)
          seen |= st.acc;
      }
    bdd all = a->all_acceptance_conditions();
    if ((seen & all) != all)
      return "the cycle misses an acceptance condition";
    return "";
  }

  // Propositions a and b and acceptance conditions f and g, claimed in that
  // order for the fixture itself and released with it.
  struct emptiness_vars
  {
    bdd_dict dict;
    int owner;
    bdd a = prop_var(dict, "a", &owner);
    bdd b = prop_var(dict, "b", &owner);
    bdd f = acc_var(dict, "f", &owner);
    bdd g = acc_var(dict, "g", &owner);
    // The minterms of f and g, both, and the negation of both.
    bdd mf = f & !g;
    bdd mg = (!f) & g;
    bdd all = mf | mg;
    bdd neg = (!f) & (!g);

    emptiness_vars() = default;
    emptiness_vars(const emptiness_vars&) = delete;
    ~emptiness_vars() { dict.release_all_vars_of(&owner); }
  };

  // The minterm of each acceptance variable of vars among all of them,
  // their disjunction (all) and the conjunction of their negations (neg).
  struct acceptance_set
  {
    std::vector<bdd> minterms;
    bdd all = bddfalse;
    bdd neg = bddtrue;

    explicit acceptance_set(const std::vector<bdd>& vars)
    {
      for (const bdd& v: vars)
        neg &= !v;
      for (const bdd& v: vars)
        {
          bdd m = v & bdd_exist(neg, v);
          minterms.push_back(m);
          all |= m;
        }
    }
  };

  // A random graph of n states numbered from 0 (the initial one), with
  // conditions over props (a third of them true) and each acceptance
  // minterm put on a transition with probability 1/3.
  inline std::vector<graph_edge>
  random_edges(std::mt19937& gen, int n, int edge_count,
               const std::vector<bdd>& props, const acceptance_set& acc)
  {
    std::vector<graph_edge> edges;
    for (int k = 0; k < edge_count; ++k)
      {
        graph_edge e{int(gen() % n), int(gen() % n)};
        if (!props.empty() && gen() % 3 != 0)
          {
            bdd p = props[gen() % props.size()];
            e.cond = gen() % 2 ? p : !p;
          }
        for (const bdd& m: acc.minterms)
          if (gen() % 3 == 0)
            e.acc |= m;
        edges.push_back(e);
      }
    return edges;
  }

  // The same graph as an explicit automaton (state k labelled k, state
  // initial first), which registers its variables under itself.
  inline std::unique_ptr<tgba_explicit_number>
  explicit_graph_of(bdd_dict* dict, int initial,
                    const std::vector<graph_edge>& edges,
                    const acceptance_set& acc)
  {
    auto aut = std::make_unique<tgba_explicit_number>(dict);
    aut->intern_state(initial);
    if (acc.all != bddfalse)
      aut->adopt_acceptance_conditions(acc.all);
    for (const graph_edge& e: edges)
      {
        explicit_transition& t = aut->append_transition(e.src, e.dst);
        dict->claim_proposition_vars_in(e.cond, aut.get());
        aut->conjoin_condition(t, e.cond);
        t.acceptance_conditions = e.acc;
      }
    return aut;
  }
}
