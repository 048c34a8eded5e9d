#include "support/automata.hh"
#include "tgbaalgos/cycles.hh"
#include "tgbaalgos/scc.hh"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

using namespace vesk;
using test::graph_automaton;
using test::graph_edge;

namespace
{
  using cycle = std::vector<int>;

  // The rotation of a cycle of edge numbers that starts at its smallest.
  cycle
  canonical(cycle c)
  {
    std::rotate(c.begin(), std::min_element(c.begin(), c.end()), c.end());
    return c;
  }

  // Every elementary cycle among the states below limit, as edge numbers,
  // by extending simple paths from each edge.
  std::vector<cycle>
  brute_force_cycles(const std::vector<graph_edge>& edges, int limit)
  {
    std::vector<cycle> found;
    std::vector<int> path;
    std::vector<bool> on_path(limit, false);
    std::function<void(int, int)> extend = [&](int start, int at) {
      for (std::size_t e = 0; e < edges.size(); ++e)
        {
          if (edges[e].src != at || edges[e].dst >= limit)
            continue;
          path.push_back(static_cast<int>(e));
          if (edges[e].dst == start)
            found.push_back(canonical(path));
          else if (!on_path[edges[e].dst])
            {
              on_path[edges[e].dst] = true;
              extend(start, edges[e].dst);
              on_path[edges[e].dst] = false;
            }
          path.pop_back();
        }
    };
    for (int s = 0; s < limit; ++s)
      {
        on_path[s] = true;
        extend(s, s);
        on_path[s] = false;
      }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
  }

  // Edge e reads the e-th minterm of the propositions, so that the edge
  // under an iterator is known from its condition.
  struct numbered_edges
  {
    explicit numbered_edges(bdd_dict& d) : dict(d)
    {
      for (int i = 0; i < 6; ++i)
        props.push_back(test::prop_var(d, "p" + std::to_string(i), &owner));
    }
    ~numbered_edges() { dict.release_all_vars_of(&owner); }

    bdd
    label(int e) const
    {
      bdd res = bddtrue;
      for (std::size_t i = 0; i < props.size(); ++i)
        res &= (e >> i) & 1 ? props[i] : !props[i];
      return res;
    }

    void
    number(std::vector<graph_edge>& edges) const
    {
      for (std::size_t e = 0; e < edges.size(); ++e)
        edges[e].cond = label(static_cast<int>(e));
    }

    int
    edge_of(const bdd& cond) const
    {
      for (int e = 0; e < 64; ++e)
        if (label(e) == cond)
          return e;
      return -1;
    }

    bdd_dict& dict;
    int owner;
    std::vector<bdd> props;
  };

  // Records each cycle as its edge numbers, checking that consecutive
  // entries are linked by the edges under their iterators.
  class recorder : public enumerate_cycles
  {
  public:
    recorder(const scc_decomposition& d, const numbered_edges& n,
             const std::vector<graph_edge>& edges, std::size_t limit = 0)
      : enumerate_cycles(d), numbers_(n), edges_(edges), limit_(limit)
    {
    }

    bool
    on_cycle(const state* start) override
    {
      auto i = dfs_.begin();
      while (i->position->first != start)
        ++i;
      cycle c;
      for (; i != dfs_.end(); ++i)
        {
          int e = numbers_.edge_of(i->iterator->transition_condition());
          EXPECT_EQ(edges_[e].src, graph_automaton::number_of(i->position->first));
          c.push_back(e);
        }
      EXPECT_EQ(edges_[c.back()].dst, graph_automaton::number_of(start));
      cycles.push_back(canonical(c));
      return limit_ == 0 || cycles.size() < limit_;
    }

    bool idle() const { return tags_.empty() && dfs_.empty(); }

    std::vector<cycle> cycles;

  private:
    const numbered_edges& numbers_;
    const std::vector<graph_edge>& edges_;
    std::size_t limit_;
  };

  // A strongly connected graph on states 0 .. n-1 (a cycle through a
  // random permutation, then random edges, self-loops and parallel edges
  // included) with edges to an outside state n.
  std::vector<graph_edge>
  random_scc(std::mt19937& gen, int n)
  {
    std::vector<int> perm(n);
    std::iota(perm.begin(), perm.end(), 0);
    std::shuffle(perm.begin(), perm.end(), gen);
    std::vector<graph_edge> edges;
    if (n > 1)
      for (int i = 0; i < n; ++i)
        edges.push_back({perm[i], perm[(i + 1) % n]});
    int extra = gen() % (2 * n + 2);
    for (int i = 0; i < extra; ++i)
      {
        int s = gen() % n;
        int d = gen() % 4 == 0 ? n : static_cast<int>(gen() % n);
        edges.push_back({s, d});
      }
    edges.push_back({n, n});
    std::shuffle(edges.begin(), edges.end(), gen);
    return edges;
  }
}

TEST(cycles, each_elementary_cycle_is_reported_once)
{
  bdd_dict dict;
  numbered_edges numbers(dict);
  std::mt19937 gen(3);
  for (int round = 0; round < 300; ++round)
    {
      int n = 1 + round % 5;
      std::vector<graph_edge> edges = random_scc(gen, n);
      if (edges.size() > 64)
        continue;
      numbers.number(edges);
      // Start from a state of the component (edges are shuffled, so the
      // first state met varies).
      graph_automaton g(&dict, static_cast<int>(gen() % n), edges);
      {
        scc_decomposition d(&g);
        d.compute();
        state* init = g.initial_state();
        unsigned scc = d.scc_of_state(init);
        init->release();
        recorder r(d, numbers, edges);
        r.enumerate_in(scc);
        std::vector<cycle> got = r.cycles;
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, brute_force_cycles(edges, n)) << "round " << round;
        EXPECT_TRUE(r.idle());
        // A second enumeration on the same object finds the same.
        r.cycles.clear();
        r.enumerate_in(scc);
        EXPECT_EQ(r.cycles.size(), got.size());
      }
      EXPECT_EQ(g.live(), 0);
    }
}

TEST(cycles, small_components)
{
  bdd_dict dict;
  numbered_edges numbers(dict);
  struct small_case
  {
    const char* name;
    std::vector<graph_edge> edges;
    std::size_t cycles;
  };
  const small_case cases[] = {
    {"state_without_loop", {{0, 1}, {1, 1}}, 0},
    {"one_self_loop", {{0, 0}}, 1},
    {"two_self_loops", {{0, 0}, {0, 0}}, 2},
    {"two_states", {{0, 1}, {1, 0}}, 1},
    {"leaving_edges_are_not_followed", {{0, 1}, {1, 0}, {1, 2}, {2, 0}, {2, 3}, {3, 3}},
     2},
  };
  for (const small_case& c : cases)
    {
      std::vector<graph_edge> edges = c.edges;
      numbers.number(edges);
      graph_automaton g(&dict, 0, edges);
      scc_decomposition d(&g);
      d.compute();
      recorder r(d, numbers, edges);
      r.enumerate_in(d.initial_component());
      EXPECT_EQ(r.cycles.size(), c.cycles) << c.name;
    }
}

TEST(cycles, a_false_hook_stops_at_once_and_gives_everything_back)
{
  bdd_dict dict;
  numbered_edges numbers(dict);
  std::vector<graph_edge> edges{{0, 1}, {1, 0}, {0, 0}, {1, 1}};
  numbers.number(edges);
  graph_automaton g(&dict, 0, edges);
  scc_decomposition d(&g);
  d.compute();
  int held = g.live();
  recorder r(d, numbers, edges, 1);
  r.enumerate_in(d.initial_component());
  EXPECT_EQ(r.cycles.size(), 1u);
  EXPECT_TRUE(r.idle());
  EXPECT_EQ(g.live(), held);
}

// An exception out of on_cycle leaves the enumeration half done: the
// enumerator still gives back its states and frees its iterators when it
// goes.
TEST(cycles, a_throwing_hook_leaks_nothing)
{
  struct cycle_failure
  {
  };
  struct thrower final : enumerate_cycles
  {
    using enumerate_cycles::enumerate_cycles;
    bool on_cycle(const state*) override { throw cycle_failure(); }
  };
  bdd_dict dict;
  graph_automaton g(&dict, 0, {{0, 1}, {1, 2}, {2, 0}, {1, 0}});
  scc_decomposition d(&g);
  d.compute();
  int held = g.live();
  {
    thrower t(d);
    EXPECT_THROW(t.enumerate_in(d.initial_component()), cycle_failure);
  }
  EXPECT_EQ(g.live(), held);
}

TEST(cycles, the_default_hook_prints_each_cycle_on_a_line)
{
  bdd_dict dict;
  graph_automaton g(&dict, 0, {{0, 1}, {1, 0}});
  scc_decomposition d(&g);
  d.compute();
  enumerate_cycles e(d);
  testing::internal::CaptureStdout();
  e.enumerate_in(d.initial_component());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "s0 s1 \n");
}
