/*
 * Tests the runs and counters of couvreur99_check_result. Small graphs are checked with the
 * default and "shy" options, and each run's write_run listing and result statistics are compared
 * with expected values. accepting_run builds a fresh run on every call. write_counts reports the
 * prefix and cycle lengths of the last run built, even after the caller has deleted that run.
 */
#include "tgbaalgos/gtec/ce.hh"

#include "support/automata.hh"
#include "support/emptiness.hh"
#include "tgba/bdddict.hh"
#include "tgbaalgos/gtec/gtec.hh"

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

  // The text write_run produces for the run, so a whole run can be compared as one string.
  std::string
  listing(const tgba* a, const tgba_run* run)
  {
    std::ostringstream os;
    write_run(os, a, run);
    return os.str();
  }

  struct run_case
  {
    const char* name;
    std::vector<graph_edge> (*edges)(const vars&);
    // When false, the automaton gets no conditions: the mask of all conditions is bddfalse and the
    // negation is bddtrue, so any cycle counts as accepting.
    bool with_acceptance;
    std::string run;
    // "search space states", "(non unique) states for prefix" and
    // "(non unique) states for cycle".
    unsigned search_space;
    unsigned prefix_states;
    unsigned cycle_states;
  };
}

// The cycle meets the conditions through shortest paths in the accepting
// component and starts where the shortest prefix enters it.
TEST(couvreur99_check_result, accepting_runs)
{
  // In the dead-state case, state 1's self-loop meets only f, so the accepting cycle must use
  // states 2 and 3.
  std::vector<run_case> cases{
    {"self-loop on the initial state",
     [](const vars& v) {
       return std::vector<graph_edge>{{0, 0, v.a, v.mf | v.mg}};
     },
     true, "Prefix:\nCycle:\n  s0\n  |  a\t{Acc[g], Acc[f]}\n", 1, 0, 1},
    {"two conditions on a two-state cycle after a prefix step",
     [](const vars& v) {
       return std::vector<graph_edge>{{0, 1, v.a}, {1, 2, v.b, v.mf},
                                      {2, 1, !v.b, v.mg}};
     },
     true,
     "Prefix:\n  s0\n  |  a\t\n"
     "Cycle:\n  s1\n  |  b\t{Acc[f]}\n  s2\n  |  !b\t{Acc[g]}\n",
     2, 2, 2},
    {"no condition to meet",
     [](const vars& v) {
       return std::vector<graph_edge>{{0, 1, v.a}, {1, 2}, {2, 1, v.b}};
     },
     false, "Prefix:\n  s0\n  |  a\t\nCycle:\n  s1\n  |  1\t\n  s2\n  |  b\t\n",
     2, 2, 2},
    {"dead states stay out of the search space",
     [](const vars& v) {
       // The cycle search meets the dead state 1 and does not count it.
       return std::vector<graph_edge>{{0, 1}, {1, 1, v.a, v.mf}, {0, 2},
                                      {2, 3, v.a, v.mf}, {3, 1},
                                      {3, 2, v.b, v.mg}};
     },
     true,
     "Prefix:\n  s0\n  |  1\t\n"
     "Cycle:\n  s2\n  |  a\t{Acc[f]}\n  s3\n  |  b\t{Acc[g]}\n",
     2, 3, 2},
  };
  for (const run_case& c: cases)
    for (const char* text: {"", "shy"})
      {
        vars v;
        bdd all = c.with_acceptance ? v.mf | v.mg : bddfalse;
        bdd neg = c.with_acceptance ? (!v.f) & (!v.g) : bddtrue;
        // aut lives outside the inner block so its live() count can be checked once the check,
        // result and runs are gone.
        graph_automaton aut(&v.dict, 0, c.edges(v), all, neg);
        {
          option_values o;
          o.parse_text(text);
          std::unique_ptr<emptiness_check> chk(new_couvreur99_check(&aut, o));
          std::unique_ptr<emptiness_check_result> r(chk->check());
          ASSERT_NE(r, nullptr) << c.name;
          std::unique_ptr<tgba_run> run(r->accepting_run());
          EXPECT_EQ(listing(&aut, run.get()), c.run) << c.name << " " << text;
          const unsigned_statistics* s = r->get_statistics();
          EXPECT_EQ(s->get("search space states"), c.search_space) << c.name;
          // The prefix and cycle counts are checked only for the plain check.
          if (*text == 0)
            {
              EXPECT_EQ(s->get("(non unique) states for prefix"),
                        c.prefix_states)
                << c.name;
              EXPECT_EQ(s->get("(non unique) states for cycle"),
                        c.cycle_states)
                << c.name;
            }
          // Every call builds a run of its own.
          std::unique_ptr<tgba_run> again(r->accepting_run());
          // The second run is a separate object, but its listing is identical.
          EXPECT_NE(again.get(), run.get());
          EXPECT_EQ(listing(&aut, again.get()), c.run) << c.name;
        }
        EXPECT_EQ(aut.live(), 0) << c.name;
      }
}

// The lengths come from the run as it was built: the caller may have
// deleted it since.
TEST(couvreur99_check_result, counts_outlive_the_run)
{
  vars v;
  graph_automaton aut(&v.dict, 0,
                      {{0, 1, v.a}, {1, 2, v.b, v.mf}, {2, 1, !v.b, v.mg}},
                      v.mf | v.mg, (!v.f) & (!v.g));
  std::unique_ptr<emptiness_check> chk(new_couvreur99_check(&aut));
  std::unique_ptr<emptiness_check_result> r(chk->check());
  ASSERT_NE(r, nullptr);
  // write_counts exists only on the concrete result class; the cast throws std::bad_cast if the
  // check returned another type.
  auto& result = dynamic_cast<couvreur99_check_result&>(*r);
  std::ostringstream before;
  result.write_counts(before);
  // Before any run is built, the prefix and cycle lengths read 0.
  EXPECT_EQ(before.str(), "3 unique states visited\n"
                          "2 strongly connected components in search stack\n"
                          "0 states in run_->prefix\n"
                          "0 states in run_->cycle\n");
  // Building a run records its lengths, one prefix step and two cycle steps, so deleting the run
  // at once does not lose them.
  delete r->accepting_run();
  std::ostringstream after;
  result.write_counts(after);
  EXPECT_EQ(after.str(), "3 unique states visited\n"
                         "2 strongly connected components in search stack\n"
                         "1 states in run_->prefix\n"
                         "2 states in run_->cycle\n");
}
