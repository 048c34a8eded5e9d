/*
 * Tests splitting an automaton along routes of SCCs. find_scc_paths lists component sets per
 * component. split_along_scc_paths turns up to count routes into explicit automata whose union
 * keeps the input's language. greedy_path_cover_size counts the routes a cover needs.
 * restrict_to_sccs keeps only the states of one route's components. pieces and paths own the
 * results and free them on destruction, and most tests build the decomposition with compute()
 * before any query.
 */
#include "random_inputs.hh"
#include "support/automata.hh"
#include "support/death.hh"
#include "support/lasso.hh"
#include "tgba/tgbaexplicit.hh"
#include "tgbaalgos/cutscc.hh"
#include "tgbaalgos/scc.hh"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace vesk;
using test::graph_automaton;
using test::graph_edge;

namespace
{
  // Deletes the automata of a split when it goes.
  struct pieces
  {
    // Owns every automaton in the list and deletes each when pieces is destroyed.
    std::list<tgba_explicit_string*> list;
    ~pieces()
    {
      for (tgba* a : list)
        delete a;
    }
  };

  struct paths
  {
    // The unique_ptr frees the outer lists, but each scc_path inside is a raw pointer that the
    // destructor deletes.
    std::unique_ptr<scc_path_lists> lists;
    ~paths()
    {
      for (auto& l : *lists)
        for (scc_path* p : l)
          delete p;
    }
  };

  // Keeps only the component sets, dropping weights, so routes compare as plain sets.
  std::vector<std::set<unsigned>>
  scc_sets(const std::vector<scc_path*>& v)
  {
    std::vector<std::set<unsigned>> res;
    for (const scc_path* p : v)
      res.push_back(p->sccs);
    return res;
  }

  // State texts of an automaton's reachable part.
  std::set<std::string>
  texts(const tgba* a)
  {
    std::set<std::string> res;
    test::automaton_walk w = test::walk(a);
    for (const state* s : w.states)
      res.insert(a->state_to_string(s));
    return res;
  }

  struct vars
  {
    // Releases the one acceptance variable f when the fixture goes.
    bdd_dict dict;
    int owner;
    bdd f = test::acc_var(dict, "f", &owner);
    ~vars() { dict.release_all_vars_of(&owner); }
  };

  // i -> a, i -> b, a -> f, b -> f, with a and f accepting loops and b a
  // rejecting one; the SCCs close in the order f, a, b, i.
  std::vector<graph_edge>
  diamond(const vars& v)
  {
    // State 0 is i, 1 is a, 2 is b and 3 is f. The loops on 1 and 3 carry f; b's loop carries
    // nothing.
    return {{0, 1}, {0, 2}, {1, 1, bddtrue, v.f}, {1, 3},
            {2, 2},  {2, 3},  {3, 3, bddtrue, v.f}};
  }
}

TEST(cutscc, pieces_cover_the_language_of_random_automata)
{
  bdd_dict dict;
  test::ab_props props;
  std::mt19937 gen(17);
  for (unsigned seed = 0; seed < 30; ++seed)
    {
      auto in = test::random_input(dict, props, seed, 3 + seed % 8,
                                   0.05f * (seed % 4), seed % 4);
      auto g = test::as_graph(in.get());
      {
        scc_decomposition d(g.get());
        d.compute();
        paths all{std::unique_ptr<scc_path_lists>(find_scc_paths(g.get(), d))};
        // Counts the routes from the initial component. A split yields min(count, n) pieces, so
        // count 100 yields all of them.
        std::size_t n = (*all.lists)[d.initial_component()].size();
        for (unsigned count : {1u, 2u, 3u, 100u})
          {
            pieces p{split_along_scc_paths(g.get(), d, count)};
            EXPECT_EQ(p.list.size(), std::min<std::size_t>(count, n))
              << "seed " << seed;
            for (int i = 0; i < 20; ++i)
              {
                test::lasso_word w = test::random_word(gen, props.names);
                bool any = false;
                // A word must be accepted by some piece exactly when the input accepts it.
                for (const tgba* piece : p.list)
                  any = any || test::accepts(piece, w);
                EXPECT_EQ(any, test::accepts(g.get(), w))
                  << "seed " << seed << " count " << count;
              }
          }
      }
      EXPECT_EQ(g->live(), 0) << seed;
    }
}

TEST(cutscc, routes_end_at_the_last_accepting_component)
{
  vars v;
  graph_automaton g(&v.dict, 0, diamond(v), v.f, !v.f);
  scc_decomposition d(&g);
  d.compute();
  ASSERT_EQ(d.component_count(), 4u);
  paths all{std::unique_ptr<scc_path_lists>(find_scc_paths(&g, d))};
  // f = 0, a = 1, b = 2, i = 3.
  EXPECT_EQ(scc_sets((*all.lists)[3]),
            (std::vector<std::set<unsigned>>{{0, 1, 3}, {0, 2, 3}}));
  EXPECT_EQ(scc_sets((*all.lists)[1]), (std::vector<std::set<unsigned>>{{0, 1}}));
  EXPECT_EQ((*all.lists)[3][0]->weight, 3);
  // Each route holds a component the other lacks, so a cover needs both.
  EXPECT_EQ(greedy_path_cover_size((*all.lists)[3], d), 2u);
  {
    pieces one{split_along_scc_paths(&g, d, 1)};
    ASSERT_EQ(one.list.size(), 1u);
    // A single piece keeps all four states. With two pieces, each keeps one side of the diamond.
    EXPECT_EQ(texts(one.list.front()),
              (std::set<std::string>{"s0", "s1", "s2", "s3"}));
    pieces two{split_along_scc_paths(&g, d, 2)};
    ASSERT_EQ(two.list.size(), 2u);
    EXPECT_EQ(texts(two.list.front()),
              (std::set<std::string>{"s0", "s1", "s3"}));
    EXPECT_EQ(texts(two.list.back()), (std::set<std::string>{"s0", "s2", "s3"}));
  }
  // The pieces are gone but d still exists; the expected count is one per state of g.
  EXPECT_EQ(g.live(), static_cast<int>(4));
}

TEST(cutscc, greedy_cover_takes_the_largest_first)
{
  vars v;
  graph_automaton g(&v.dict, 0, diamond(v), v.f, !v.f);
  scc_decomposition d(&g);
  d.compute();
  scc_path p1{{0, 1, 3}, 3};
  scc_path p2{{1, 3}, 2};
  scc_path p3{{0, 3}, 2};
  // p1 contains every component of p2 and p3, so one route covers all of them in either order.
  // Without p1, both remaining routes are needed.
  EXPECT_EQ(greedy_path_cover_size({&p1, &p2, &p3}, d), 1u);
  EXPECT_EQ(greedy_path_cover_size({&p2, &p3, &p1}, d), 1u);
  EXPECT_EQ(greedy_path_cover_size({&p2, &p3}, d), 2u);
  EXPECT_EQ(greedy_path_cover_size({}, d), 0u);
}

TEST(cutscc, ties_merge_the_first_pair_into_the_later_index)
{
  // i -> x, i -> y, i -> z, each an accepting loop of one state: three
  // routes at distance 2 from each other.
  vars v;
  graph_automaton g(&v.dict, 0,
                    {{0, 1}, {0, 2}, {0, 3}, {1, 1, bddtrue, v.f},
                     {2, 2, bddtrue, v.f}, {3, 3, bddtrue, v.f}},
                    v.f, !v.f);
  scc_decomposition d(&g);
  d.compute();
  pieces p{split_along_scc_paths(&g, d, 2)};
  ASSERT_EQ(p.list.size(), 2u);
  // One piece keeps i and two of the loop states, the other keeps i and the remaining one.
  EXPECT_EQ(texts(p.list.front()).size(), 3u);
  EXPECT_EQ(texts(p.list.back()).size(), 2u);
}

TEST(cutscc, a_count_of_zero_acts_as_one)
{
  vars v;
  struct zero_case
  {
    const char* name;
    std::vector<graph_edge> edges;
  };
  const zero_case cases[] = {
    {"one_route", {{0, 0, bddtrue, v.f}}},
    {"two_routes", diamond(v)},
  };
  for (const zero_case& c : cases)
    {
      graph_automaton g(&v.dict, 0, c.edges, v.f, !v.f);
      scc_decomposition d(&g);
      d.compute();
      // A count of 0 gives the same single piece, with the same states, as a count of 1.
      pieces zero{split_along_scc_paths(&g, d, 0)};
      pieces one{split_along_scc_paths(&g, d, 1)};
      ASSERT_EQ(zero.list.size(), 1u) << c.name;
      ASSERT_EQ(one.list.size(), 1u) << c.name;
      EXPECT_EQ(texts(zero.list.front()), texts(one.list.front())) << c.name;
    }
}

TEST(cutscc, no_reachable_accepting_component_gives_no_piece)
{
  vars v;
  graph_automaton g(&v.dict, 0, {{0, 1}, {1, 1}}, v.f, !v.f);
  scc_decomposition d(&g);
  d.compute();
  // No route ends in an accepting component, so no piece is made even with a count of 3.
  pieces p{split_along_scc_paths(&g, d, 3)};
  EXPECT_TRUE(p.list.empty());
}

TEST(cutscc, a_piece_drops_what_leaves_its_components)
{
  // The route {0, 1} leaves out state 2, reachable only from outside it,
  // and the transition 0 -> 3.
  vars v;
  graph_automaton g(&v.dict, 0,
                    {{0, 1}, {0, 3}, {1, 1, bddtrue, v.f}, {3, 2},
                     {2, 1}, {3, 3, bddtrue, v.f}},
                    v.f, !v.f);
  scc_decomposition d(&g);
  d.compute();
  // The route holds the components of the first two walked states, s0 and s1, with weight 2. The
  // piece keeps only the edge 0 -> 1 and the loop on 1.
  scc_path route{{d.scc_of_state(test::walk(&g).states[0]),
                  d.scc_of_state(test::walk(&g).states[1])},
                 2};
  std::unique_ptr<tgba_explicit_string> piece(restrict_to_sccs(&g, d, &route));
  EXPECT_EQ(texts(piece.get()), (std::set<std::string>{"s0", "s1"}));
  EXPECT_EQ(test::walk(piece.get()).edges.size(), 2u);
  EXPECT_EQ(piece->number_of_acceptance_conditions(), 1u);
}

TEST(cutscc_death, a_restriction_needs_the_initial_and_an_accepting_component)
{
  vars v;
  graph_automaton g(&v.dict, 0, diamond(v), v.f, !v.f);
  scc_decomposition d(&g);
  d.compute();
  // f = 0 and a = 1 are accepting, b = 2 is not, i = 3 is initial.
  scc_path rejecting{{2, 3}, 2};
  scc_path no_initial{{0, 1}, 2};
  EXPECT_DEATH(restrict_to_sccs(&g, d, &rejecting),
               test::failed_assertion("cutscc.cc", "it != s.end()"));
  EXPECT_DEATH(restrict_to_sccs(&g, d, &no_initial),
               test::failed_assertion(
                 "cutscc.cc", "s.find(m.scc_of_state(cur)) != s.end()"));
}
