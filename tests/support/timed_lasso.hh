#pragma once

// The timed side of the lasso-word reference: random timed words, and the
// acceptance of a timed word by a timed automaton run with integer clocks.

#include "ltlast/allnodes.hh"
#include "support/formula_reader.hh"
#include "support/lasso.hh"
#include "tgba/bdddict.hh"
#include "tgba/tgba.hh"

#include <bdd.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace vesk::test
{
  // A random timed lasso word: up to three prefix letters, one to three
  // cycle letters, integer delays from 0 to 3, and a cycle that takes time.
  inline lasso_word
  random_timed_word(std::mt19937& gen, const std::vector<std::string>& props)
  {
    lasso_word w = random_word(gen, props);
    for (std::size_t i = 0; i < w.size(); ++i)
      w.delays.push_back(gen() % 4);
    unsigned cycle_time = 0;
    for (std::size_t i = w.loop_start; i < w.size(); ++i)
      cycle_time += w.delays[i];
    if (cycle_time == 0)
      w.delays[w.size() - 1] = 1 + gen() % 3;
    return w;
  }

  // A timed word over a and b from (delay, letters that hold) pairs, the
  // cycle starting at loop: timed_ab_word({{0, "a"}, {1, "ab"}}, 1).
  inline lasso_word
  timed_ab_word(const std::vector<std::pair<unsigned, std::string>>& letters,
                std::size_t loop)
  {
    lasso_word w{{}, loop};
    for (auto& [delay, holds] : letters)
      {
        w.delays.push_back(delay);
        w.letters.push_back({{"a", holds.find('a') != holds.npos},
                             {"b", holds.find('b') != holds.npos}});
      }
    return w;
  }

  // The clock-reset variables of cond, as a cube.
  inline bdd
  reset_variables(const bdd_dict& d, const bdd& cond)
  {
    bdd res = bddtrue;
    if (cond == bddtrue || cond == bddfalse)
      return res;
    for (bdd v = bdd_support(cond); v != bddtrue; v = bdd_high(v))
      {
        auto i = d.var_formula_map.find(bdd_var(v));
        if (i != d.var_formula_map.end()
            && dynamic_cast<const ltl::clock_reset*>(i->second))
          res &= bdd_ithvar(bdd_var(v));
      }
    return res;
  }

  // Whether cond is a guard over events and clock constraints conjoined
  // with a fixed set of clock resets, the form the timed writers print.
  inline bool
  is_guard_with_resets(const bdd_dict& d, const bdd& cond)
  {
    bdd resets = reset_variables(d, cond);
    return cond == (bdd_exist(cond, resets) & resets);
  }

  // Whether the timed automaton a has an accepting run on the timed word w.
  // The run starts with every clock at 0; at each letter the letter's delay
  // is added to every clock, the transition's guard is evaluated on the
  // letter and the clocks, then the clocks it resets go back to 0.  Clocks
  // are capped at the largest constant + 1, which is exact for integer
  // delays, so the product of the lasso, the automaton and the clock
  // values is finite; the word is accepted when a reachable cycle of the
  // product carries every acceptance condition.  A condition that leaves,
  // for some letter and clock values, anything but a set of resets throws.
  inline bool
  accepts_timed(const tgba* a, const lasso_word& w)
  {
    const bdd_dict& d = *a->get_dict();
    struct constraint_var
    {
      int var;
      int clock;
      const ltl::atomic_clock_constraint* c;
    };
    std::vector<constraint_var> constraints;
    std::vector<std::pair<int, std::string>> events;
    std::map<int, int> reset_clock;   // variable -> clock index
    std::map<int, int> clock_index;   // clock number -> index
    unsigned cap = 1;
    auto index_of_clock = [&](int clock) {
      return clock_index.emplace(clock, clock_index.size()).first->second;
    };
    for (auto& [var, f] : d.var_formula_map)
      if (auto* c = dynamic_cast<const ltl::atomic_clock_constraint*>(f))
        {
          constraints.push_back({var, index_of_clock(c->clock()), c});
          cap = std::max(cap, static_cast<unsigned>(c->bound()) + 1);
        }
      else if (auto* r = dynamic_cast<const ltl::clock_reset*>(f))
        reset_clock[var] = index_of_clock(r->clock());
      else if (auto* p = dynamic_cast<const ltl::atomic_prop*>(f))
        events.emplace_back(var, p->prop_name());

    auto holds = [](const ltl::atomic_clock_constraint* c, unsigned v) {
      unsigned k = c->bound();
      const std::string& rel = c->relation();
      if (rel == "<=")
        return v <= k;
      if (rel == "<")
        return v < k;
      if (rel == ">=")
        return v >= k;
      return v > k;
    };

    automaton_walk aut = walk(a);
    std::size_t ns = aut.states.size();
    std::vector<std::vector<const edge*>> out_edges(ns);
    for (const edge& e : aut.edges)
      out_edges[aut.index_of(e.source)].push_back(&e);

    // Product nodes: (position, state, clock values), numbered as found.
    using values = std::vector<unsigned>;
    struct node
    {
      std::size_t pos;
      std::size_t st;
      values clocks;
    };
    std::vector<node> nodes;
    std::map<std::tuple<std::size_t, std::size_t, values>, std::size_t> ids;
    struct pedge
    {
      std::size_t to;
      bdd acc;
    };
    std::vector<std::vector<pedge>> succ;
    auto id = [&](std::size_t pos, std::size_t st, const values& v) {
      auto [i, fresh] = ids.emplace(std::make_tuple(pos, st, v), nodes.size());
      if (fresh)
        {
          nodes.push_back({pos, st, v});
          succ.emplace_back();
        }
      return i->second;
    };
    id(0, 0, values(clock_index.size(), 0));
    for (std::size_t u = 0; u < nodes.size(); ++u)
      {
        std::size_t pos = nodes[u].pos;
        std::size_t st = nodes[u].st;
        values now = nodes[u].clocks;
        for (unsigned& c : now)
          c = std::min(cap, c + w.delays[pos]);
        bdd letter = bddtrue;
        for (auto& [var, name] : events)
          {
            auto j = w.letters[pos].find(name);
            bool value = j != w.letters[pos].end() && j->second;
            letter &= value ? bdd_ithvar(var) : bdd_nithvar(var);
          }
        for (const constraint_var& c : constraints)
          letter &= holds(c.c, now[c.clock]) ? bdd_ithvar(c.var)
                                             : bdd_nithvar(c.var);
        for (const edge* e : out_edges[st])
          {
            bdd rest = bdd_restrict(e->cond, letter);
            if (rest == bddfalse)
              continue;
            values next = now;
            for (bdd b = rest; b != bddtrue; b = bdd_high(b))
              {
                auto r = reset_clock.find(bdd_var(b));
                if (r == reset_clock.end() || bdd_low(b) != bddfalse)
                  throw std::logic_error(
                    "a condition that does not fix the clocks it resets");
                next[r->second] = 0;
              }
            std::size_t to = id(w.succ(pos), aut.index_of(e->dest), next);
            succ[u].push_back({to, e->acc});
          }
      }

    // Tarjan's components, iteratively; a component is accepting when its
    // inner edges carry every acceptance condition.
    std::size_t n = nodes.size();
    const std::size_t unseen = SIZE_MAX;
    std::vector<std::size_t> index(n, unseen), low(n, 0), comp(n, unseen);
    std::vector<std::size_t> stack;
    std::vector<std::pair<std::size_t, std::size_t>> calls;
    std::size_t counter = 0;
    std::size_t comps = 0;
    for (std::size_t root = 0; root < n; ++root)
      {
        if (index[root] != unseen)
          continue;
        calls.push_back({root, 0});
        index[root] = low[root] = counter++;
        stack.push_back(root);
        while (!calls.empty())
          {
            auto& [u, k] = calls.back();
            if (k < succ[u].size())
              {
                std::size_t t = succ[u][k++].to;
                if (index[t] == unseen)
                  {
                    index[t] = low[t] = counter++;
                    stack.push_back(t);
                    calls.push_back({t, 0});
                  }
                else if (comp[t] == unseen)
                  low[u] = std::min(low[u], index[t]);
                continue;
              }
            std::size_t done = u;
            calls.pop_back();
            if (!calls.empty())
              low[calls.back().first] =
                std::min(low[calls.back().first], low[done]);
            if (low[done] != index[done])
              continue;
            std::size_t x;
            do
              {
                x = stack.back();
                stack.pop_back();
                comp[x] = comps;
              }
            while (x != done);
            ++comps;
          }
      }
    bdd all = a->all_acceptance_conditions();
    std::vector<bdd> acc(comps, bddfalse);
    std::vector<bool> cycle(comps, false);
    for (std::size_t u = 0; u < n; ++u)
      for (const pedge& e : succ[u])
        if (comp[e.to] == comp[u])
          {
            cycle[comp[u]] = true;
            acc[comp[u]] |= e.acc;
          }
    for (std::size_t c = 0; c < comps; ++c)
      if (cycle[c] && (acc[c] & all) == all)
        return true;
    return false;
  }
}
