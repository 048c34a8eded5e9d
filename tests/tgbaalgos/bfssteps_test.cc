#include "tgbaalgos/bfssteps.hh"

#include "support/automata.hh"
#include "support/death.hh"
#include "tgba/bdddict.hh"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

using namespace vesk;
using vesk::test::graph_automaton;
using vesk::test::graph_edge;

namespace
{
  // Canonical copies by state number; the goal is to reach state goal.
  class search : public bfs_steps
  {
  public:
    search(const graph_automaton* a, int goal, bool admit_none = false)
      : bfs_steps(a), goal_(goal), admit_none_(admit_none)
    {
    }

    ~search() override
    {
      for (auto& [n, s]: canon_)
        s->release();
    }

    const state*
    admit(const state* s) override
    {
      ++admitted;
      if (admit_none_)
        {
          s->release();
          return nullptr;
        }
      int n = graph_automaton::number_of(s);
      auto [i, fresh] = canon_.emplace(n, s);
      if (!fresh)
        s->release();
      return i->second;
    }

    bool
    is_goal(tgba_run::step& last, const state* dest) override
    {
      if (graph_automaton::number_of(dest) != goal_)
        return false;
      if (stray_)
        last.s = stray_;
      return true;
    }

    int admitted = 0;
    // Replaces the goal step's source, to break the path.
    const state* stray_ = nullptr;

  private:
    int goal_;
    bool admit_none_;
    std::map<int, const state*> canon_;
  };

  struct path_case
  {
    const char* name;
    std::vector<graph_edge> edges;
    int goal;
    // Source state and label variable index of each step of the path;
    // -1 when no goal is reachable.
    std::vector<std::pair<int, int>> path;
    int admitted;
  };
}

// The path is the shortest one, ties going to the successor met first;
// the start state is not in the father map, so reaching it again queues
// it once more.
TEST(bfs_steps, shortest_path_to_the_goal)
{
  bdd_dict dict;
  int owner;
  std::vector<bdd> l;
  for (const char* name: {"a", "b", "c", "d"})
    l.push_back(test::prop_var(dict, name, &owner));
  std::vector<path_case> cases{
    {"goal one step away", {{0, 1, l[0]}}, 1, {{0, 0}}, 1},
    {"first of two equal paths",
     {{0, 1, l[0]}, {0, 2, l[1]}, {2, 3, l[2]}, {1, 3, l[3]}}, 3,
     {{0, 0}, {1, 3}}, 3},
    {"shorter path found later",
     {{0, 1, l[0]}, {1, 2, l[1]}, {2, 3, l[2]}, {0, 3, l[3]}}, 3,
     {{0, 3}}, 2},
    {"self-loop on the start",
     {{0, 0, l[0]}, {0, 1, l[1]}, {1, 2, l[2]}}, 2,
     {{0, 1}, {1, 2}}, 5},
    {"no goal", {{0, 1, l[0]}, {1, 0, l[1]}}, 5, {}, 3},
  };
  for (const path_case& c: cases)
    {
      graph_automaton aut(&dict, 0, c.edges);
      {
        search bfs(&aut, c.goal);
        const state* start = bfs.admit(aut.initial_state());
        bfs.admitted = 0;
        std::list<tgba_run::step> out;
        const state* goal = bfs.find_path(start, out);
        EXPECT_EQ(bfs.admitted, c.admitted) << c.name;
        if (c.path.empty())
          {
            EXPECT_EQ(goal, nullptr) << c.name;
            EXPECT_TRUE(out.empty()) << c.name;
            continue;
          }
        ASSERT_NE(goal, nullptr) << c.name;
        EXPECT_EQ(graph_automaton::number_of(goal), c.goal) << c.name;
        ASSERT_EQ(out.size(), c.path.size()) << c.name;
        auto i = out.begin();
        for (auto [src, lab]: c.path)
          {
            EXPECT_EQ(graph_automaton::number_of(i->s), src) << c.name;
            EXPECT_EQ(i->label, l[lab]) << c.name;
            ++i;
          }
        // The path holds copies of its own.
        for (tgba_run::step& st: out)
          st.s->release();
      }
      EXPECT_EQ(aut.live(), 0) << c.name;
    }
  dict.release_all_vars_of(&owner);
}

// A subclass that admits nothing ends the search after the start state.
TEST(bfs_steps, nothing_admitted)
{
  bdd_dict dict;
  graph_automaton aut(&dict, 0, {{0, 1}, {0, 2}, {1, 2}});
  {
    search bfs(&aut, 2, true);
    const state* start = aut.initial_state();
    std::list<tgba_run::step> out;
    EXPECT_EQ(bfs.find_path(start, out), nullptr);
    EXPECT_EQ(bfs.admitted, 2);
    EXPECT_TRUE(out.empty());
    start->release();
  }
  EXPECT_EQ(aut.live(), 0);
}

TEST(bfs_steps_death, a_path_needs_its_fathers)
{
  bdd_dict dict;
  graph_automaton aut(&dict, 0, {{0, 1}, {1, 2}});
  search bfs(&aut, 2);
  const state* start = bfs.admit(aut.initial_state());
  graph_automaton other(&dict, 7, {});
  const state* stray = other.initial_state();
  bfs.stray_ = stray;
  std::list<tgba_run::step> out;
  EXPECT_DEATH(bfs.find_path(start, out),
               test::failed_assertion("bfssteps.cc", "it != father.end()"));
  stray->release();
}
