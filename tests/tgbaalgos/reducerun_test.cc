// Shortening, replaying and projecting runs.

#include "tgbaalgos/reducerun.hh"

#include "support/death.hh"
#include "tgbaalgos/ndfs_fixtures.hh"
#include "tgbaalgos/projrun.hh"
#include "tgbaalgos/replayrun.hh"

#include "support/automata.hh"
#include "support/emptiness.hh"
#include "tgba/bdddict.hh"
#include "tgba/succiter.hh"
#include "tgba/tgbatba.hh"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace vesk;
using vesk::test::graph_automaton;
using vesk::test::graph_edge;

namespace
{
  using vars = test::emptiness_vars;

  // A copy of the state numbered n of g, reachable from its initial state.
  const state*
  state_of(const tgba* g, int n)
  {
    // The walk holds its own copies, so a duplicate is returned for the run step to own.
    test::automaton_walk w = test::walk(g);
    for (const state* s: w.states)
      if (graph_automaton::number_of(s) == n)
        return s->duplicate();
    // An unreachable number fails the test and stores a null state in the step.
    ADD_FAILURE() << "no reachable state " << n;
    return nullptr;
  }

  // The steps through the states of path, each with the first edge of
  // edges to the next state (the first state of loop after the last).
  void
  add_steps(const tgba* g, const std::vector<graph_edge>& edges,
            const std::vector<int>& path, int after, tgba_run::steps& l)
  {
    for (std::size_t i = 0; i < path.size(); ++i)
      {
        // For example, prefix {0, 4, 5} before cycle {2, 3, 1} makes the last prefix step look for
        // the edge 5->2.
        int next = i + 1 < path.size() ? path[i + 1] : after;
        // Only the first edge from path[i] to next is used, taking its condition and acceptance
        // mark.
        bool found = false;
        for (const graph_edge& e: edges)
          if (!found && e.src == path[i] && e.dst == next)
            {
              l.push_back({state_of(g, path[i]), e.cond, e.acc});
              found = true;
            }
        // With no such edge, the step gets label true and no acceptance. This builds runs that are
        // not runs of the automaton, such as a cycle that cannot be closed.
        if (!found)
          l.push_back({state_of(g, path[i]), bddtrue, bddfalse});
      }
  }

  std::unique_ptr<tgba_run>
  make_run(const tgba* g, const std::vector<graph_edge>& edges,
           const std::vector<int>& prefix, const std::vector<int>& cycle)
  {
    auto run = std::make_unique<tgba_run>();
    // With an empty cycle, after is 0, so a prefix {0, 1} looks for the edge 1->0 for its last
    // step.
    add_steps(g, edges, prefix, cycle.empty() ? 0 : cycle.front(),
              run->prefix);
    add_steps(g, edges, cycle, cycle.empty() ? 0 : cycle.front(),
              run->cycle);
    return run;
  }

  std::string
  listing(const tgba* g, const tgba_run* run)
  {
    std::ostringstream os;
    write_run(os, g, run);
    return os.str();
  }

  std::string
  replay(const tgba* g, const tgba_run* run, bool debug, bool expected)
  {
    std::ostringstream os;
    // replay_run returns whether the run is accepted; its output is shown when that differs from
    // expected, and is returned for comparison.
    EXPECT_EQ(replay_run(os, g, run, debug), expected) << os.str();
    return os.str();
  }
}

TEST(shorten_run, cases)
{
  struct shorten_case
  {
    const char* what;
    // Edges are built from vars because labels and acceptance marks belong to each case's fresh
    // bdd_dict.
    std::vector<graph_edge> (*edges)(const vars&);
    std::vector<int> prefix;
    std::vector<int> cycle;
    const char* expected;
  };
  std::vector<shorten_case> cases{
    // Every cycle step is needed: the cycle is copied whole and rotated
    // to the nearest entry, 1.
    {"cycle copied whole",
     [](const vars& v) {
       // The shortest way to the cycle is 0->1 labelled a, so the prefix becomes s0 alone and the
       // cycle starts at 1, not 2.
       return std::vector<graph_edge>{{0, 1, v.a}, {1, 2, v.b, v.mf},
                                      {2, 3, v.a, v.mg}, {3, 1},
                                      {0, 4}, {4, 5}, {5, 2}};
     },
     {0, 4, 5}, {2, 3, 1},
     "Prefix:\n  s0\n  |  a\t\nCycle:\n  s1\n  |  b\t{Acc[f]}\n"
     "  s2\n  |  a\t{Acc[g]}\n  s3\n  |  1\t\n"},
    // A detour through 3 is cut; the new cycle holds the initial state.
    {"detour cut, initial state on the cycle",
     [](const vars& v) {
       // The edge 2->0 closes the cycle without going through 3, and the edge 1->2 carries every
       // acceptance mark, so s0, s1, s2 suffices with an empty prefix.
       return std::vector<graph_edge>{{0, 1, v.a}, {1, 2, v.b, v.all},
                                      {2, 3}, {2, 0}, {3, 0}};
     },
     {}, {0, 1, 2, 3},
     "Prefix:\nCycle:\n  s0\n  |  a\t\n  s1\n  |  b\t{Acc[g], Acc[f]}\n"
     "  s2\n  |  1\t\n"},
    // A long prefix to the cycle is replaced by a shortest one.
    {"shortest prefix",
     [](const vars& v) {
       // The three-step prefix 0, 1, 2 gives way to the single edge 0->3 labelled a.
       return std::vector<graph_edge>{{0, 1}, {1, 2}, {2, 3},
                                      {0, 3, v.a}, {3, 3, v.b, v.all}};
     },
     {0, 1, 2}, {3},
     "Prefix:\n  s0\n  |  a\t\nCycle:\n  s3\n  |  b\t{Acc[g], Acc[f]}\n"},
  };
  for (const shorten_case& c: cases)
    {
      vars v;
      std::vector<graph_edge> edges = c.edges(v);
      // The automaton gets vars' acceptance conditions, which the expected listings show as Acc[f]
      // and Acc[g].
      graph_automaton g(&v.dict, 0, edges, v.all, v.neg);
      {
        std::unique_ptr<tgba_run> run = make_run(&g, edges, c.prefix,
                                                 c.cycle);
        // The built run must first be a valid run of g, so that a wrong listing points at
        // shorten_run; ASSERT ends the whole test, not just this case.
        ASSERT_EQ(test::checked_run_defect(&g, run.get()), "") << c.what;
        std::unique_ptr<tgba_run> s(shorten_run(&g, run.get()));
        EXPECT_EQ(listing(&g, s.get()), c.expected) << c.what;
      }
      // The runs die in the inner block, so every state they and shorten_run held must be released
      // by now.
      EXPECT_EQ(g.live(), 0) << c.what;
    }
}

// With no acceptance condition both walks still take one step.
TEST(shorten_run, no_acceptance_condition)
{
  vars v;
  std::vector<graph_edge> edges{{0, 1, v.a}, {1, 2}, {2, 1, v.b}};
  graph_automaton g(&v.dict, 0, edges);
  std::unique_ptr<tgba_run> run = make_run(&g, edges, {0}, {1, 2});
  std::unique_ptr<tgba_run> s(shorten_run(&g, run.get()));
  EXPECT_EQ(listing(&g, s.get()),
            "Prefix:\n  s0\n  |  a\t\nCycle:\n  s1\n  |  1\t\n"
            "  s2\n  |  b\t\n");
}

// Runs that are not runs of the automaton fail an assertion instead of
// reading a null state: the cycle cannot be closed, or the initial state
// cannot reach it.
TEST(shorten_run_death, broken_runs)
{
  vars v;
  // Edge 1->0 is missing, so the cycle {0, 1} built from these edges cannot get back to 0; state 2
  // is unreachable.
  std::vector<graph_edge> edges{{0, 1, bddtrue, v.mf}, {1, 1}, {2, 2}};
  graph_automaton g(&v.dict, 0, edges, v.mf, !v.f);
  std::unique_ptr<tgba_run> open = make_run(&g, edges, {}, {0, 1});
  EXPECT_DEATH(shorten_run(&g, open.get()),
               test::failed_assertion("reducerun.cc", "s"));
  std::vector<graph_edge> apart{{0, 0}, {1, 1, bddtrue, v.mf}, {0, 2}};
  // h starts at 1 and the run loops on 1. from_zero has the same edges but starts at 0, which
  // reaches only 0 and 2, so the cycle's entry is never found.
  graph_automaton h(&v.dict, 1, apart, v.mf, !v.f);
  std::unique_ptr<tgba_run> loop = make_run(&h, apart, {}, {1});
  graph_automaton from_zero(&v.dict, 0, apart, v.mf, !v.f);
  EXPECT_DEATH(shorten_run(&from_zero, loop.get()),
               test::failed_assertion("reducerun.cc", "cycle_entry"));
}

namespace
{
  // The debug lines of the two first steps of the runs from s0 below.
  const std::string debug_start = "state 1 in prefix: s0\n"
                                  "transition with label=a and acc=\n"
                                  "state 2 in prefix: s1\n"
                                  "transition with label=b and acc=\n";

  std::vector<graph_edge>
  replay_edges(const vars& v)
  {
    // s0 -a-> s1 -b-> s2 -a,f-> s3 -true,g-> s2, plus s3 -b-> s3; the cycle 2, 3 therefore sees
    // both f and g.
    return {{0, 1, v.a}, {1, 2, v.b}, {2, 3, v.a, v.mf}, {3, 2, bddtrue, v.mg},
            {3, 3, v.b}};
  }
}

TEST(replay_run, valid_run)
{
  vars v;
  std::vector<graph_edge> edges = replay_edges(v);
  graph_automaton g(&v.dict, 0, edges, v.all, v.neg);
  {
    std::unique_ptr<tgba_run> run = make_run(&g, edges, {0, 1}, {2, 3});
    // In the plain listing, the transition leaving the prefix's last state s1 is printed under
    // "Cycle:".
    EXPECT_EQ(replay(&g, run.get(), false, true),
              "Prefix:\n  s0\n  |  a\t\n  s1\nCycle:\n  |  b\t\n"
              "  s2\n  |  a\t{Acc[f]}\n  s3\n  |  1\t{Acc[g]}\n");
    // Debug mode numbers the states across prefix and cycle and ends with the line naming all
    // acceptance conditions once they are seen.
    EXPECT_EQ(replay(&g, run.get(), true, true),
              debug_start
              + "state 3 in cycle: s2\n"
              "transition with label=a and acc={Acc[f]}\n"
              "state 4 in cycle: s3\n"
              "transition with label=1 and acc={Acc[g]}\n"
              "all acceptance conditions ({Acc[g], Acc[f]}) have been seen\n");
  }
  EXPECT_EQ(g.live(), 0);
}

// A cycle through s3 three times: the debug listing names the earlier
// visits of each state.
TEST(replay_run, repeated_states)
{
  vars v;
  std::vector<graph_edge> edges = replay_edges(v);
  graph_automaton g(&v.dict, 0, edges, v.all, v.neg);
  {
    // Uses 2->3 at the end of the prefix, then 3->3 twice, 3->2 and 2->3. State 7 is s2, so it
    // cites number 3 from the prefix, and each later s3 cites all its earlier numbers.
    std::unique_ptr<tgba_run> run = make_run(&g, edges, {0, 1, 2},
                                             {3, 3, 3, 2});
    EXPECT_EQ(replay(&g, run.get(), true, true),
              debug_start
              + "state 3 in prefix: s2\n"
              "transition with label=a and acc={Acc[f]}\n"
              "state 4 in cycle: s3\n"
              "transition with label=b and acc=\n"
              "state 5 in cycle == 4: s3\n"
              "transition with label=b and acc=\n"
              "state 6 in cycle == 4 == 5: s3\n"
              "transition with label=1 and acc={Acc[g]}\n"
              "state 7 in cycle == 3: s2\n"
              "transition with label=a and acc={Acc[f]}\n"
              "all acceptance conditions ({Acc[g], Acc[f]}) have been seen\n");
  }
  EXPECT_EQ(g.live(), 0);
}

TEST(replay_run, defects)
{
  vars v;
  std::vector<graph_edge> edges = replay_edges(v);
  graph_automaton g(&v.dict, 0, edges, v.all, v.neg);
  {
    // Not from the initial state.
    std::unique_ptr<tgba_run> late = make_run(&g, edges, {1}, {2, 3});
    // Without debug only the heading is printed before the mismatched first state stops the
    // replay; debug names both states.
    EXPECT_EQ(replay(&g, late.get(), false, false), "Prefix:\n");
    EXPECT_EQ(replay(&g, late.get(), true, false),
              "ERROR: First state of run (in prefix): s1\n"
              "does not match initial state of automata: s0\n");
    // With an empty prefix the cycle's first state, s2, is compared with the initial state s0
    // instead.
    std::unique_ptr<tgba_run> no_prefix = make_run(&g, edges, {}, {2, 3});
    EXPECT_EQ(replay(&g, no_prefix.get(), false, false),
              "No prefix.\nCycle:\n");
    // A step whose transition does not exist.
    std::unique_ptr<tgba_run> wrong = make_run(&g, edges, {0, 1}, {2, 3});
    // No transition from s3 to s2 is labelled a, so the plain listing stops after s3 and debug
    // lists the transitions that do leave it.
    wrong->cycle.back().label = v.a;
    EXPECT_EQ(replay(&g, wrong.get(), false, false),
              "Prefix:\n  s0\n  |  a\t\n  s1\nCycle:\n  |  b\t\n"
              "  s2\n  |  a\t{Acc[f]}\n  s3\n");
    EXPECT_EQ(replay(&g, wrong.get(), true, false),
              debug_start
              + "state 3 in cycle: s2\n"
              "transition with label=a and acc={Acc[f]}\n"
              "state 4 in cycle: s3\n"
              "ERROR: no transition with label=a and acc={Acc[g]} leaving "
              "state 4 for state s2\n"
              "The following transitions leave state 4:\n"
              "  * label=1 and acc={Acc[g]} going to s2\n"
              "  * label=b and acc= going to s3\n");
    // A cycle that misses g.
    std::unique_ptr<tgba_run> partial = make_run(&g, edges, {0, 1, 2}, {3});
    // The cycle {3} uses only s3 -b-> s3, which carries no mark, so the empty set seen is compared
    // with f and g.
    EXPECT_EQ(replay(&g, partial.get(), true, false),
              debug_start
              + "state 3 in prefix: s2\n"
              "transition with label=a and acc={Acc[f]}\n"
              "state 4 in cycle: s3\n"
              "transition with label=b and acc=\n"
              "ERROR: The cycle's acceptance conditions () do not\n"
              "match those of the automata ({Acc[g], Acc[f]}\n");
    // No cycle at all: refused before reading any step.
    std::unique_ptr<tgba_run> open = make_run(&g, edges, {0, 1}, {});
    // An empty cycle gives no output at all, in either mode.
    EXPECT_EQ(replay(&g, open.get(), true, false), "");
    EXPECT_EQ(replay(&g, open.get(), false, false), "");
  }
  EXPECT_EQ(g.live(), 0);
}

namespace
{
  // An automaton that notes its accepting transitions, to show where
  // replay_run puts a transition's note.
  class noted_graph : public graph_automaton
  {
  public:
    using graph_automaton::graph_automaton;

    std::string
    transition_to_string(const tgba_succ_iterator* j) const override
    {
      // Transitions with any acceptance mark get a non-empty note. The expected texts show it
      // before the label in the listing, after "transition" in debug lines, and after "*" in the
      // list of leaving transitions.
      return j->transition_acceptance() == bddfalse ? "" : "marked";
    }
  };

  struct replay_case
  {
    const char* what;
    // The fields have defaults, so each case, written with designated initializers, sets only what
    // differs.
    std::vector<graph_edge> (*edges)(const vars&) = replay_edges;
    int initial = 0;
    // When false, the automaton gets bddfalse and bddtrue instead of vars' acceptance sets.
    bool acceptance = true;
    bool noted = false;
    std::vector<int> prefix;
    std::vector<int> cycle;
    // Spoils the run built from prefix and cycle, if not null.
    void (*spoil)(const vars&, tgba_run&) = nullptr;
    bool accepted;
    std::string listing;
    std::string debug;
  };
}

// Every way through replay_run, each with both listings.
TEST(replay_run, cases)
{
  // Each case is replayed both plain and in debug mode, and the output must equal listing and
  // debug respectively.
  std::vector<replay_case> cases{
    {.what = "no prefix",
     .initial = 2,
     .prefix = {},
     .cycle = {2, 3},
     .accepted = true,
     .listing = "No prefix.\nCycle:\n  s2\n  |  a\t{Acc[f]}\n"
                "  s3\n  |  1\t{Acc[g]}\n",
     .debug = "state 1 in cycle: s2\n"
              "transition with label=a and acc={Acc[f]}\n"
              "state 2 in cycle: s3\n"
              "transition with label=1 and acc={Acc[g]}\n"
              "all acceptance conditions ({Acc[g], Acc[f]}) have been seen\n"},
    // Said once, though the cycle goes on.
    {.what = "all acceptance conditions seen before the cycle ends",
     .prefix = {0, 1, 2},
     .cycle = {3, 2, 3},
     .accepted = true,
     .listing = "Prefix:\n  s0\n  |  a\t\n  s1\n  |  b\t\n  s2\nCycle:\n"
                "  |  a\t{Acc[f]}\n  s3\n  |  1\t{Acc[g]}\n"
                "  s2\n  |  a\t{Acc[f]}\n  s3\n  |  b\t\n",
     .debug = debug_start
       + "state 3 in prefix: s2\n"
         "transition with label=a and acc={Acc[f]}\n"
         "state 4 in cycle: s3\n"
         "transition with label=1 and acc={Acc[g]}\n"
         "state 5 in cycle == 3: s2\n"
         "transition with label=a and acc={Acc[f]}\n"
         "all acceptance conditions ({Acc[g], Acc[f]}) have been seen\n"
         "state 6 in cycle == 4: s3\n"
         "transition with label=b and acc=\n"},
    // The first transition with the step's label and acceptance
    // conditions goes elsewhere; the second is the step's.
    {.what = "a later transition with the same label",
     .edges =
       [](const vars& v) {
         // s0 has two transitions labelled a; the first goes to s1, so replay must go on to the
         // second to match the step ending in s2.
         return std::vector<graph_edge>{
           {0, 1, v.a}, {0, 2, v.a}, {1, 1, v.b}, {2, 2, v.b, v.all}};
       },
     .prefix = {0},
     .cycle = {2},
     .accepted = true,
     .listing = "Prefix:\n  s0\nCycle:\n  |  a\t\n  s2\n"
                "  |  b\t{Acc[g], Acc[f]}\n",
     .debug = "state 1 in prefix: s0\n"
              "transition with label=a and acc=\n"
              "state 2 in cycle: s2\n"
              "transition with label=b and acc={Acc[g], Acc[f]}\n"
              "all acceptance conditions ({Acc[g], Acc[f]}) have been seen\n"},
    // Nothing to see: the first step of the cycle sees it all.
    {.what = "no acceptance condition",
     .edges =
       [](const vars& v) {
         // With no acceptance condition the empty set is complete, so it is reported after the
         // first cycle step.
         return std::vector<graph_edge>{{0, 1, v.a}, {1, 1, v.b}};
       },
     .acceptance = false,
     .prefix = {0},
     .cycle = {1},
     .accepted = true,
     .listing = "Prefix:\n  s0\nCycle:\n  |  a\t\n  s1\n  |  b\t\n",
     .debug = "state 1 in prefix: s0\n"
              "transition with label=a and acc=\n"
              "state 2 in cycle: s1\n"
              "transition with label=b and acc=\n"
              "all acceptance conditions () have been seen\n"},
    {.what = "noted transitions",
     .noted = true,
     .prefix = {0, 1},
     .cycle = {2, 3},
     .accepted = true,
     .listing =
       "Prefix:\n  s0\n  |  a\t\n  s1\nCycle:\n  |  b\t\n"
       "  s2\n  |   markeda\t{Acc[f]}\n  s3\n  |   marked1\t{Acc[g]}\n",
     .debug = debug_start
       + "state 3 in cycle: s2\n"
         "transition marked with label=a and acc={Acc[f]}\n"
         "state 4 in cycle: s3\n"
         "transition marked with label=1 and acc={Acc[g]}\n"
         "all acceptance conditions ({Acc[g], Acc[f]}) have been seen\n"},
    {.what = "no prefix, not from the initial state",
     .prefix = {},
     .cycle = {2, 3},
     .accepted = false,
     .listing = "No prefix.\nCycle:\n",
     .debug = "ERROR: First state of run (in cycle): s2\n"
              "does not match initial state of automata: s0\n"},
    {.what = "acceptance conditions of no transition",
     .prefix = {0, 1},
     .cycle = {2, 3},
     .spoil = [](const vars&, tgba_run& r) { r.cycle.front().acc = bddfalse; },
     .accepted = false,
     .listing = "Prefix:\n  s0\n  |  a\t\n  s1\nCycle:\n  |  b\t\n  s2\n",
     .debug = debug_start
       + "state 3 in cycle: s2\n"
         "ERROR: no transition with label=a and acc= leaving state 3 "
         "for state s3\n"
         "The following transitions leave state 3:\n"
         "  * label=a and acc={Acc[f]} going to s3\n"},
    // The step's label and acceptance conditions are those of s1 -> s2.
    {.what = "prefix that does not lead to the cycle",
     .prefix = {0, 1},
     .cycle = {3},
     .spoil = [](const vars& v, tgba_run& r) { r.prefix.back().label = v.b; },
     .accepted = false,
     .listing = "Prefix:\n  s0\n  |  a\t\n  s1\nCycle:\n",
     .debug = "state 1 in prefix: s0\n"
              "transition with label=a and acc=\n"
              "state 2 in prefix: s1\n"
              "ERROR: no transition with label=b and acc= leaving state 2 "
              "for state s3\n"
              "The following transitions leave state 2:\n"
              "  * label=b and acc= going to s2\n"},
    // The last step is that of s3 -> s3.
    {.what = "cycle that does not end on its first state",
     .noted = true,
     .prefix = {0, 1},
     .cycle = {2, 3},
     .spoil =
       [](const vars& v, tgba_run& r) {
         // The last step now matches s3 -b-> s3, but the run expects to return to the cycle's
         // first state, s2.
         r.cycle.back().label = v.b;
         r.cycle.back().acc = bddfalse;
       },
     .accepted = false,
     .listing = "Prefix:\n  s0\n  |  a\t\n  s1\nCycle:\n  |  b\t\n"
                "  s2\n  |   markeda\t{Acc[f]}\n  s3\n",
     .debug = debug_start
       + "state 3 in cycle: s2\n"
         "transition marked with label=a and acc={Acc[f]}\n"
         "state 4 in cycle: s3\n"
         "ERROR: no transition with label=b and acc= leaving state 4 "
         "for state s2\n"
         "The following transitions leave state 4:\n"
         "  * marked label=1 and acc={Acc[g]} going to s2\n"
         "  * label=b and acc= going to s3\n"},
    {.what = "state without successor",
     .edges =
       [](const vars& v) {
         // s1 has no successor; add_steps gave its cycle step label true, and the list of leaving
         // transitions is empty.
         return std::vector<graph_edge>{{0, 1, v.a}};
       },
     .prefix = {0},
     .cycle = {1},
     .accepted = false,
     .listing = "Prefix:\n  s0\nCycle:\n  |  a\t\n  s1\n",
     .debug = "state 1 in prefix: s0\n"
              "transition with label=a and acc=\n"
              "state 2 in cycle: s1\n"
              "ERROR: no transition with label=1 and acc= leaving state 2 "
              "for state s1\n"
              "The following transitions leave state 2:\n"},
    // Acc[f] is seen in the prefix only.
    {.what = "cycle that misses an acceptance condition",
     .prefix = {0, 1, 2},
     .cycle = {3},
     .accepted = false,
     .listing = "Prefix:\n  s0\n  |  a\t\n  s1\n  |  b\t\n  s2\nCycle:\n"
                "  |  a\t{Acc[f]}\n  s3\n  |  b\t\n",
     .debug = debug_start
       + "state 3 in prefix: s2\n"
         "transition with label=a and acc={Acc[f]}\n"
         "state 4 in cycle: s3\n"
         "transition with label=b and acc=\n"
         "ERROR: The cycle's acceptance conditions () do not\n"
         "match those of the automata ({Acc[g], Acc[f]}\n"},
    {.what = "neither prefix nor cycle",
     .prefix = {},
     .cycle = {},
     .accepted = false,
     .listing = "",
     .debug = ""},
  };
  for (const replay_case& c : cases)
    {
      vars v;
      std::vector<graph_edge> edges = c.edges(v);
      // Cases without acceptance pass bddfalse as the full set and bddtrue as its negation.
      bdd all = c.acceptance ? v.all : bddfalse;
      bdd neg = c.acceptance ? v.neg : bddtrue;
      std::unique_ptr<graph_automaton> g;
      if (c.noted)
        g = std::make_unique<noted_graph>(&v.dict, c.initial, edges, all, neg);
      else
        g = std::make_unique<graph_automaton>(&v.dict, c.initial, edges, all,
                                              neg);
      {
        std::unique_ptr<tgba_run> run =
          make_run(g.get(), edges, c.prefix, c.cycle);
        if (c.spoil)
          c.spoil(v, *run);
        // The same run is replayed twice, plain first, then debug.
        for (bool debug : {false, true})
          {
            std::ostringstream os;
            EXPECT_EQ(replay_run(os, g.get(), run.get(), debug), c.accepted)
              << c.what << (debug ? " (debug)" : "");
            EXPECT_EQ(os.str(), debug ? c.debug : c.listing)
              << c.what << (debug ? " (debug)" : "");
          }
      }
      // g is declared outside the inner block, so the run's states have been released when live()
      // is read.
      EXPECT_EQ(g->live(), 0) << c.what;
    }
}

// A run of the state-based degeneralization projects onto a run of the
// automaton it wraps: the same labels through the wrapped states.
TEST(project_run, onto_the_wrapped_automaton)
{
  vars v;
  std::vector<graph_edge> edges{{0, 1, v.a}, {1, 2, v.b, v.mf},
                                {2, 1, v.a, v.mg}};
  graph_automaton g(&v.dict, 0, edges, v.all, v.neg);
  {
    // The proxy wraps g; the SE05 check from the registry runs on the proxy, so the accepting run
    // is made of proxy states.
    tgba_sba_proxy proxy(&g);
    std::unique_ptr<emptiness_check> c = test::registry_check("SE05",
                                                              &proxy);
    std::unique_ptr<emptiness_check_result> r(c->check());
    ASSERT_NE(r, nullptr);
    std::unique_ptr<tgba_run> run(r->accepting_run());
    // Projection onto g must keep the step count and each step's label and acceptance, and only
    // swap each proxy state for its wrapped state.
    std::unique_ptr<tgba_run> p(project_run(&proxy, &g, run.get()));
    ASSERT_EQ(p->prefix.size(), run->prefix.size());
    ASSERT_EQ(p->cycle.size(), run->cycle.size());
    auto same = [&](const tgba_run::steps& l, const tgba_run::steps& m) {
      auto j = m.begin();
      for (const tgba_run::step& s: l)
        {
          // The text of a proxy state is its wrapped state's, maybe
          // followed by a blank and its position.
          std::string wrapped = g.state_to_string(s.s);
          std::string text = proxy.state_to_string(j->s);
          EXPECT_TRUE(text == wrapped || text.rfind(wrapped + " ", 0) == 0)
            << text << " / " << wrapped;
          EXPECT_EQ(s.label, j->label);
          EXPECT_EQ(s.acc, j->acc);
          ++j;
        }
    };
    same(p->prefix, run->prefix);
    same(p->cycle, run->cycle);
    // Projecting onto the proxy itself must leave the run's listing unchanged.
    std::unique_ptr<tgba_run> itself(project_run(&proxy, &proxy, run.get()));
    EXPECT_EQ(listing(&proxy, itself.get()), listing(&proxy, run.get()));
  }
  EXPECT_EQ(g.live(), 0);
}

TEST(project_run_death, onto_an_unrelated_automaton)
{
  vars v;
  std::vector<graph_edge> edges{{0, 0, v.a, v.mf}};
  graph_automaton g(&v.dict, 0, edges, v.mf, !v.f);
  // other has the same edges but is a separate automaton, so its states cannot be found from g's
  // run and projrun.cc fails its assertion on s.
  graph_automaton other(&v.dict, 0, edges, v.mf, !v.f);
  std::unique_ptr<tgba_run> run = make_run(&g, edges, {}, {0});
  EXPECT_DEATH(project_run(&g, &other, run.get()),
               test::failed_assertion("projrun.cc", "s"));
}
