// Every check of the registry against the brute-force emptiness test on
// random automata, with every run checked by an independent validator.

#include "tgbaalgos/ndfs_fixtures.hh"

#include "support/automata.hh"
#include "support/emptiness.hh"
#include "tgba/bdddict.hh"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace vesk;
using vesk::test::graph_automaton;
using vesk::test::graph_edge;

namespace
{
  // Every check over an exact heap, with the option choices that change
  // its search or its run builder.
  const std::vector<std::string> exact_checks{
    "Cou99",
    "CVWY90",
    "CVWY90(ar:from_stack)",
    "SE05",
    "SE05(ar:from_stack)",
    "GV04",
    "Tau03",
    "Tau03_opt",
    "Tau03_opt(!weights)",
    "Tau03_opt(!redweights)",
    "Tau03_opt(condstack)",
    "Tau03_opt(condstack, ordering)",
    "Tau03_opt(condstack, ordering, !weights)",
  };

  bool
  fits(const std::string& text, unsigned conditions)
  {
    const char* error;
    std::unique_ptr<emptiness_check_builder> b(
      emptiness_check_builder::parse(text.c_str(), &error));
    return conditions >= b->min_acceptance_sets()
      && conditions <= b->max_acceptance_sets();
  }

  struct random_case
  {
    std::vector<bdd> props;
    std::vector<bdd> acc_vars;
    bdd_dict dict;
    int owner;

    random_case()
    {
      for (const char* p: {"a", "b"})
        props.push_back(test::prop_var(dict, p, &owner));
      for (const char* p: {"p", "q", "r"})
        acc_vars.push_back(test::acc_var(dict, p, &owner));
    }
    ~random_case() { dict.release_all_vars_of(&owner); }

    // A random graph of 1 to max_states states with fewer than
    // max_conditions acceptance conditions.
    struct graph
    {
      unsigned conditions;
      test::acceptance_set acc;
      std::vector<graph_edge> edges;
    };

    graph
    random_graph(std::mt19937& gen, unsigned max_conditions, int max_states)
    {
      unsigned conditions = gen() % max_conditions;
      std::vector<bdd> used(acc_vars.begin(), acc_vars.begin() + conditions);
      test::acceptance_set acc(used);
      int n = 1 + gen() % max_states;
      std::vector<graph_edge> edges =
        test::random_edges(gen, n, gen() % (2 * n + 3), props, acc);
      return {conditions, acc, edges};
    }
  };
}

// The first answer of every check agrees with the brute-force test.  On
// a non-empty language the run returned, and its shortened form, are
// accepting runs of the automaton; CVWY90 and SE05 are resumed until they
// answer null, and every further run is genuine too.  Once the runs, the
// results and the checks are gone, no state handed out is still live.
TEST(nested_checks, agree_with_brute_force_on_random_automata)
{
  std::mt19937 gen(2005);
  random_case rc;
  int non_empty = 0;
  int resumed_runs = 0;
  for (int round = 0; round < 250; ++round)
    {
      auto [conditions, acc, edges] = rc.random_graph(gen, 4, 15);
      graph_automaton g(&rc.dict, 0, edges, acc.all, acc.neg);
      bool empty = test::language_is_empty(&g);
      non_empty += !empty;
      for (const std::string& text: exact_checks)
        {
          if (!fits(text, conditions))
            continue;
          std::string what = std::to_string(round) + " " + text;
          std::unique_ptr<emptiness_check> c = test::registry_check(text, &g);
          ASSERT_TRUE(c->is_reliable()) << what;
          std::unique_ptr<emptiness_check_result> r(c->check());
          ASSERT_EQ(r == nullptr, empty) << what;
          bool resumable = text.rfind("CVWY90", 0) == 0
            || text.rfind("SE05", 0) == 0;
          for (int k = 0; r; ++k)
            {
              std::unique_ptr<tgba_run> run(r->accepting_run());
              ASSERT_EQ(test::run_and_shortened_defect(&g, run.get()), "")
                << what << " result " << k;
              run.reset();
              r.reset();
              if (!resumable)
                break;
              r.reset(c->check());
              resumed_runs += r != nullptr;
            }
        }
      ASSERT_EQ(g.live(), 0) << round;
    }
  // Both answers, and resumed searches, were tried often enough.
  EXPECT_GT(non_empty, 60);
  EXPECT_LT(non_empty, 200);
  EXPECT_GT(resumed_runs, 20);
}

// On an explicit automaton, whose states are owned by the automaton and
// hashed by address, the checks agree with the brute-force test as well.
TEST(nested_checks, agree_on_explicit_automata)
{
  std::mt19937 gen(1990);
  random_case rc;
  for (int round = 0; round < 80; ++round)
    {
      auto [conditions, acc, edges] = rc.random_graph(gen, 3, 12);
      std::unique_ptr<tgba_explicit_number> e =
        test::explicit_graph_of(&rc.dict, 0, edges, acc);
      bool empty = test::language_is_empty(e.get());
      for (const std::string& text: exact_checks)
        {
          if (!fits(text, conditions))
            continue;
          std::string what = std::to_string(round) + " " + text;
          std::unique_ptr<emptiness_check> c = test::registry_check(text,
                                                                    e.get());
          std::unique_ptr<emptiness_check_result> r(c->check());
          ASSERT_EQ(r == nullptr, empty) << what;
          if (!r)
            continue;
          std::unique_ptr<tgba_run> run(r->accepting_run());
          ASSERT_EQ(test::run_and_shortened_defect(e.get(), run.get()), "")
            << what;
        }
    }
}

// Bit-state hashing on states numbered so that n and n + 4 share the
// slot of a one-byte table: whatever the collisions hide, a run that is
// reported is genuine; with a table larger than the automaton nothing
// collides and the answers are those of the exact search.
TEST(nested_checks, bit_state_hashing_reports_only_genuine_runs)
{
  std::mt19937 gen(1987);
  random_case rc;
  int missed = 0;
  for (int round = 0; round < 200; ++round)
    {
      auto [conditions, acc, edges] = rc.random_graph(gen, 2, 15);
      graph_automaton g(&rc.dict, 0, edges, acc.all, acc.neg);
      bool empty = test::language_is_empty(&g);
      for (const char* name: {"CVWY90", "SE05"})
        for (const char* size: {"1", "4K"})
          for (const char* from_stack: {"", ", ar:from_stack"})
            {
              std::string text = std::string(name) + "(bsh=" + size
                + from_stack + ")";
              std::string what = std::to_string(round) + " " + text;
              std::unique_ptr<emptiness_check> c =
                test::registry_check(text, &g);
              ASSERT_FALSE(c->is_reliable()) << what;
              std::unique_ptr<emptiness_check_result> r(c->check());
              if (std::string(size) == "4K")
                {
                  ASSERT_EQ(r == nullptr, empty) << what;
                }
              missed += !r && !empty;
              for (int k = 0; r; ++k)
                {
                  std::unique_ptr<tgba_run> run(r->accepting_run());
                  ASSERT_EQ(test::run_and_shortened_defect(&g, run.get()),
                            "")
                    << what << " result " << k;
                  // The stack reader reports 0; the reconstruction over a
                  // table that cannot count has no such statistic.
                  if (!*from_stack)
                    {
                      EXPECT_FALSE(test::stat(r->get_statistics(),
                                              "search space states"))
                        << what;
                    }
                  run.reset();
                  r.reset(c->check());
                }
            }
      ASSERT_EQ(g.live(), 0) << round;
    }
  // The one-byte table did hide some accepting cycles.
  EXPECT_GT(missed, 0);
}
