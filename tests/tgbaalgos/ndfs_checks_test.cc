// The nested depth-first checks and GV04 on small automata: their
// statistics, their runs, resumption, run-builder options and errors.

#include "tgbaalgos/ndfs_fixtures.hh"

#include "support/automata.hh"
#include "support/death.hh"
#include "support/emptiness.hh"
#include "tgba/bdddict.hh"
#include "tgbaalgos/gv04.hh"
#include "tgbaalgos/magic.hh"
#include "tgbaalgos/se05.hh"
#include "tgbaalgos/tau03.hh"
#include "tgbaalgos/tau03opt.hh"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace vesk;
using vesk::test::graph_automaton;
using vesk::test::graph_edge;

namespace
{
  using vars = test::emptiness_vars;

  // How many acceptance conditions an automaton of the table has: none,
  // f alone, or f and g.
  enum conditions { none, one, two };

  // One row of the statistics table: the registry text of the check, which acceptance conditions
  // the automaton has, a function that builds its edges, whether a run is expected, and the exact
  // text statistics_text must produce.
  struct stats_case
  {
    const char* what;
    const char* check;
    conditions acc;
    // A function rather than an edge list, because edges name the bdd variables of a vars object
    // that each case builds afresh.
    std::vector<graph_edge> (*edges)(const vars&);
    bool non_empty;
    // Compared verbatim, so the order of the lines and the trailing newline both matter.
    const char* statistics;
  };

  // Builds the automaton from state 0, with the edges and the two acceptance bdds that the
  // conditions value selects.
  std::unique_ptr<graph_automaton>
  automaton_of(const vars& v, conditions c,
               std::vector<graph_edge> (*edges)(const vars&))
  {
    // none gives bddfalse and bddtrue, one gives f and !f, and two uses the precomputed all and
    // neg of both f and g.
    bdd all = c == none ? bddfalse : c == one ? v.f : v.all;
    bdd neg = c == none ? bddtrue : c == one ? !v.f : v.neg;
    // vars is taken by const reference while graph_automaton wants a non-const bdd_dict pointer,
    // hence the cast.
    return std::make_unique<graph_automaton>(
      const_cast<bdd_dict*>(&v.dict), 0, edges(v), all, neg);
  }

  std::vector<graph_edge>
  accepting_self_loop(const vars& v)
  {
    // Edges read as source, destination, label and acceptance. This one is a loop on 0 labelled a
    // and carrying f.
    return {{0, 0, v.a, v.f}};
  }

  std::vector<graph_edge>
  loop_on_both(const vars& v)
  {
    return {{0, 0, v.a, v.all}};
  }

  std::vector<graph_edge>
  plain_loop_after_accepting_arc(const vars& v)
  {
    // The accepting arc leaves 0 and never comes back, so the only cycle, the loop on 1, carries
    // nothing and the language is empty.
    return {{0, 1, v.a, v.f}, {1, 1, v.b}};
  }

  std::vector<graph_edge>
  one_arc(const vars&)
  {
    // The label defaults to true (listed as 1 in runs) and the acceptance to none.
    return {{0, 1}};
  }

  std::vector<graph_edge>
  lone_loop(const vars&)
  {
    return {{0, 0}};
  }

  std::vector<graph_edge>
  nothing(const vars&)
  {
    // State 0 alone with no successor: one node visited and no transition explored.
    return {};
  }

  std::vector<graph_edge>
  two_way_cycle(const vars& v)
  {
    // With two conditions the Tau03 listing shows the first arc carrying f and the second g, so
    // the cycle through both states is needed to see both.
    return {{0, 1, v.a, v.mf}, {1, 0, v.b, v.mg}};
  }

  std::vector<graph_edge>
  component_of_three(const vars& v)
  {
    // 0, 1 and 2 form one component, 0 -> 1 -> 2 -> 1 plus the return 1 -> 0. Only that return arc
    // carries f.
    return {{0, 1}, {1, 2}, {1, 0, v.a, v.f}, {2, 1}};
  }

  std::vector<graph_edge>
  plain_component(const vars& v)
  {
    // 0 and 1 cycle with no condition, and the f arc leads to 2, which has no successor, so no
    // cycle is accepting.
    return {{0, 1, v.a}, {1, 0}, {1, 2, v.b, v.f}};
  }

  // Only the non-empty CVWY90 and SE05 rows end with a counter-example line. The same automaton
  // costs different checks different work: on loop_on_both, Tau03 explores 3 transitions and
  // Tau03_opt explores 1.
  const std::vector<stats_case> statistics_cases{
    {"accepting self-loop", "CVWY90", one, accepting_self_loop, true,
     "1 distinct nodes visited\n1 transitions explored\n"
     "2 nodes for the maximal stack depth\n"
     "1 nodes for the counter example\n"},
    {"accepting self-loop", "SE05", one, accepting_self_loop, true,
     "1 distinct nodes visited\n1 transitions explored\n"
     "2 nodes for the maximal stack depth\n"
     "1 nodes for the counter example\n"},
    {"plain loop after an accepting arc", "CVWY90", one,
     plain_loop_after_accepting_arc, false,
     "2 distinct nodes visited\n3 transitions explored\n"
     "2 nodes for the maximal stack depth\n"},
    {"plain loop after an accepting arc", "SE05", one,
     plain_loop_after_accepting_arc, false,
     "2 distinct nodes visited\n3 transitions explored\n"
     "2 nodes for the maximal stack depth\n"},
    {"no condition, no cycle", "CVWY90", none, one_arc, false,
     "2 distinct nodes visited\n1 transitions explored\n"
     "2 nodes for the maximal stack depth\n"},
    {"no condition, a loop", "SE05", none, lone_loop, true,
     "1 distinct nodes visited\n1 transitions explored\n"
     "2 nodes for the maximal stack depth\n"
     "1 nodes for the counter example\n"},
    {"no successor", "Tau03", one, nothing, false,
     "1 distinct nodes visited\n0 transitions explored\n"
     "1 nodes for the maximal stack depth\n"},
    {"loop with every condition", "Tau03", two, loop_on_both, true,
     "1 distinct nodes visited\n3 transitions explored\n"
     "2 nodes for the maximal stack depth\n"},
    {"two-way cycle", "Tau03", two, two_way_cycle, true,
     "2 distinct nodes visited\n8 transitions explored\n"
     "4 nodes for the maximal stack depth\n"},
    {"plain loop after an accepting arc", "Tau03", one,
     plain_loop_after_accepting_arc, false,
     "2 distinct nodes visited\n5 transitions explored\n"
     "2 nodes for the maximal stack depth\n"},
    {"no condition, a loop", "Tau03_opt", none, lone_loop, true,
     "1 distinct nodes visited\n1 transitions explored\n"
     "2 nodes for the maximal stack depth\n"},
    {"no condition, no cycle", "Tau03_opt", none, one_arc, false,
     "2 distinct nodes visited\n1 transitions explored\n"
     "2 nodes for the maximal stack depth\n"},
    {"loop with every condition", "Tau03_opt", two, loop_on_both, true,
     "1 distinct nodes visited\n1 transitions explored\n"
     "2 nodes for the maximal stack depth\n"},
    {"two-way cycle", "Tau03_opt", two, two_way_cycle, true,
     "2 distinct nodes visited\n2 transitions explored\n"
     "3 nodes for the maximal stack depth\n"},
    {"two-way cycle", "Tau03_opt(!weights)", two, two_way_cycle, true,
     "2 distinct nodes visited\n3 transitions explored\n"
     "4 nodes for the maximal stack depth\n"},
    {"plain loop after an accepting arc", "Tau03_opt", one,
     plain_loop_after_accepting_arc, false,
     "2 distinct nodes visited\n3 transitions explored\n"
     "2 nodes for the maximal stack depth\n"},
    {"component of three", "GV04", one, component_of_three, true,
     "3 unique states visited\n4 transitions explored\n"
     "3 items max on stack\n"},
    {"every component popped", "GV04", one, plain_component, false,
     "3 unique states visited\n3 transitions explored\n"
     "3 items max on stack\n"},
  };
}

TEST(nested_checks, statistics)
{
  for (const stats_case& c: statistics_cases)
    {
      // A fresh vars for each row, so no variables are shared between automata.
      vars v;
      std::unique_ptr<graph_automaton> g = automaton_of(v, c.acc, c.edges);
      std::string what = std::string(c.check) + ": " + c.what;
      {
        std::unique_ptr<emptiness_check> chk =
          test::registry_check(c.check, g.get());
        std::unique_ptr<emptiness_check_result> r(chk->check());
        // EXPECT rather than ASSERT, so the remaining rows still run after a mismatch.
        EXPECT_EQ(r != nullptr, c.non_empty) << what;
        EXPECT_EQ(test::statistics_text(*chk), c.statistics) << what;
        if (r)
          {
            std::unique_ptr<tgba_run> run(r->accepting_run());
            EXPECT_EQ(test::checked_run_defect(g.get(), run.get()), "")
              << what;
          }
      }
      EXPECT_EQ(g->live(), 0) << what;
    }
}

// GV04 counts the whole accepting component: 0 -> 1 -> 2 -> 1, then the
// accepting 1 -> 0 closes the cycle while 1 is expanded, above 0 and
// below 2.  A lone self-loop is a component of one.
TEST(gv04, search_space_is_the_whole_component)
{
  using edges_of = std::vector<graph_edge> (*)(const vars&);
  // Each edge builder is paired with the size of its accepting component: 3 for the three-state
  // component, 1 for the self-loop.
  for (auto [edges, size]: {std::pair<edges_of, unsigned>(component_of_three, 3),
                            std::pair<edges_of, unsigned>(accepting_self_loop,
                                                          1)})
    {
      vars v;
      std::unique_ptr<graph_automaton> g = automaton_of(v, one, edges);
      // Built directly with default options instead of through the registry text.
      std::unique_ptr<emptiness_check> c(new_gv04_check(g.get(),
                                                        option_values()));
      std::unique_ptr<emptiness_check_result> r(c->check());
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(test::stat(r->get_statistics(), "search space states"), size);
    }
}

// The cycle starts at the component root with the nearest accepting
// transition, and each run asked for adds to the cycle-state count.
TEST(gv04, run_from_the_stack)
{
  vars v;
  std::unique_ptr<graph_automaton> g = automaton_of(v, one, component_of_three);
  std::unique_ptr<emptiness_check> c(new_gv04_check(g.get(), option_values()));
  std::unique_ptr<emptiness_check_result> r(c->check());
  ASSERT_NE(r, nullptr);
  std::ostringstream os;
  std::unique_ptr<tgba_run> run(r->accepting_run());
  write_run(os, g.get(), run.get());
  // The prefix is empty because the cycle starts at the initial state: 0 by the unlabelled arc to
  // 1, then back by the accepting arc on a.
  EXPECT_EQ(os.str(), "Prefix:\nCycle:\n  s0\n  |  1\t\n  s1\n  |  a\t{Acc[f]}\n");
  // Read after the first run, to compare with the value after a second run.
  unsigned cycle = *test::stat(r->get_statistics(),
                               "(non unique) states for cycle");
  // A second run adds its cycle states to the same counter rather than resetting it, so the count
  // doubles.
  run.reset(r->accepting_run());
  EXPECT_EQ(*test::stat(r->get_statistics(), "(non unique) states for cycle"),
            2 * cycle);
  // The prefix stays empty on both runs, so its count remains 0.
  EXPECT_EQ(*test::stat(r->get_statistics(), "(non unique) states for prefix"),
            0u);
}

// With no acceptance condition, the first cycle is reported; the run
// goes through the stack to the loop, then back to the root by the
// shortest way.
TEST(gv04, no_condition)
{
  vars v;
  // With no condition every cycle is accepting, and the first one found is the 1 -> 2 -> 1 loop
  // behind the a arc.
  std::unique_ptr<graph_automaton> g = automaton_of(
    v, none, [](const vars& v) {
      return std::vector<graph_edge>{{0, 1, v.a}, {1, 2}, {2, 1, v.b}};
    });
  std::unique_ptr<emptiness_check> c(new_gv04_check(g.get(), option_values()));
  std::unique_ptr<emptiness_check_result> r(c->check());
  ASSERT_NE(r, nullptr);
  std::unique_ptr<tgba_run> run(r->accepting_run());
  std::ostringstream os;
  write_run(os, g.get(), run.get());
  EXPECT_EQ(os.str(), "Prefix:\n  s0\n  |  a\t\nCycle:\n  s1\n  |  1\t\n"
                      "  s2\n  |  b\t\n");
}

namespace
{
  // The initial state leads to a and to b, each with an accepting loop.
  std::vector<graph_edge>
  two_loops(const vars& v)
  {
    // Two separate accepting loops, so a resumable search has two distinct counterexamples to
    // report before it runs out.
    return {{0, 1, v.a}, {0, 2, v.b}, {1, 1, v.a, v.f}, {2, 2, v.b, v.f}};
  }

  // Joins the names of the cycle states, each followed by a space, so a one-state loop on 1 reads
  // "s1 ".
  std::string
  cycle_text(const tgba* g, const tgba_run* run)
  {
    std::string res;
    for (const tgba_run::step& s: run->cycle)
      res += g->state_to_string(s.s) + " ";
    return res;
  }
}

// A resumed search reports the loop on a, then the loop on b, then null.
TEST(nested_checks, resume_after_a_counterexample)
{
  // The 64-byte bit-state tables are expected to give the same sequence of answers as the exact
  // searches.
  for (const char* text: {"CVWY90", "SE05", "CVWY90(bsh=64)", "SE05(bsh=64)"})
    {
      vars v;
      std::unique_ptr<graph_automaton> g = automaton_of(v, one, two_loops);
      {
        std::unique_ptr<emptiness_check> c = test::registry_check(text,
                                                                  g.get());
        // Each pass calls check() on the same object, which resumes where the previous answer
        // stopped.
        for (const char* expected: {"s1 ", "s2 "})
          {
            std::unique_ptr<emptiness_check_result> r(c->check());
            ASSERT_NE(r, nullptr) << text;
            std::unique_ptr<tgba_run> run(r->accepting_run());
            EXPECT_EQ(cycle_text(g.get(), run.get()), expected) << text;
          }
        // After both loops have been reported, a further resume finds nothing.
        EXPECT_EQ(c->check(), nullptr) << text;
      }
      // Checked after the check object is gone, so every state it held has to be released.
      EXPECT_EQ(g->live(), 0) << text;
    }
}

// The run read from the stacks: the blue path to the loop, then the loop.
// Switching "ar:from_stack" on a result changes its builder: from 0 to 1
// to the stack reader (three zero statistics), from 1 to 2 keeps it, back
// to 0 rebuilds the shortest run again.
TEST(nested_checks, run_builder_follows_ar_from_stack)
{
  for (const char* name: {"CVWY90", "SE05"})
    {
      vars v;
      std::unique_ptr<graph_automaton> g = automaton_of(
        v, one, [](const vars& v) {
          return std::vector<graph_edge>{{0, 1, v.a}, {1, 2, v.b},
                                         {2, 1, v.a, v.f}};
        });
      std::unique_ptr<emptiness_check> c = test::registry_check(name, g.get());
      std::unique_ptr<emptiness_check_result> r(c->check());
      ASSERT_NE(r, nullptr);
      // Reads the three statistics of the current run builder and dereferences them, so all three
      // must be present.
      auto counts = [&]() {
        const unsigned_statistics* s = r->get_statistics();
        return std::vector<unsigned>{
          *test::stat(s, "(non unique) states for prefix"),
          *test::stat(s, "(non unique) states for cycle"),
          *test::stat(s, "search space states")};
      };
      // Each call builds a fresh run, which also updates the prefix and cycle counters that
      // counts() reads.
      auto listing = [&]() {
        std::unique_ptr<tgba_run> run(r->accepting_run());
        std::ostringstream os;
        write_run(os, g.get(), run.get());
        return os.str();
      };
      const char* shortest = "Prefix:\n  s0\n  |  a\t\nCycle:\n  s1\n  |  b\t\n"
                             "  s2\n  |  a\t{Acc[f]}\n";
      // CVWY90 stops on the red path from 1 back to 2, at the top of the
      // blue stack; SE05 on the transition back to the cyan 1.
      const char* from_stack = "Prefix:\n  s0\n  |  a\t\n  s1\n  |  b\t\n"
                               "Cycle:\n  s2\n  |  a\t{Acc[f]}\n  s1\n  |  b\t\n";
      // SE05 stops where the stack-read run and the shortest run coincide, so it expects the same
      // listing both ways.
      if (std::string(name) == "SE05")
        from_stack = shortest;
      EXPECT_EQ(listing(), shortest) << name;
      // After one run the counts are 2, 2 and 3. A second run makes them 4 and 4 while the search
      // space stays 3.
      EXPECT_EQ(counts(), (std::vector<unsigned>{2, 2, 3})) << name;
      EXPECT_EQ(listing(), shortest) << name;
      EXPECT_EQ(counts(), (std::vector<unsigned>{4, 4, 3})) << name;
      // A null result is expected, meaning the option text was accepted.
      EXPECT_EQ(r->apply_option_text("ar:from_stack"), nullptr);
      // Switching to the stack reader replaces the builder, so all three counts restart at 0.
      EXPECT_EQ(counts(), (std::vector<unsigned>{0, 0, 0})) << name;
      EXPECT_EQ(listing(), from_stack) << name;
      // Same statistics pointer before and after changing 1 to 2, so the builder object was kept.
      const unsigned_statistics* before = r->get_statistics();
      EXPECT_EQ(r->apply_option_text("ar:from_stack=2"), nullptr);
      EXPECT_EQ(r->get_statistics(), before) << name;
      EXPECT_EQ(r->apply_option_text("!ar:from_stack"), nullptr);
      // Back on the shortest-run builder: no run yet, so prefix and cycle are 0, but the search
      // space is counted again as 3.
      EXPECT_EQ(counts(), (std::vector<unsigned>{0, 0, 3})) << name;
      EXPECT_EQ(listing(), shortest) << name;
    }
}

// With two conditions and no red stack, the depth-first completion finds
// the accepting transitions; the cycle starts at the initial state.
TEST(tau03, run_of_a_two_condition_cycle)
{
  vars v;
  std::unique_ptr<graph_automaton> g = automaton_of(v, two, two_way_cycle);
  std::unique_ptr<emptiness_check> c(new_tau03_search(g.get(),
                                                      option_values()));
  std::unique_ptr<emptiness_check_result> r(c->check());
  ASSERT_NE(r, nullptr);
  std::unique_ptr<tgba_run> run(r->accepting_run());
  std::ostringstream os;
  write_run(os, g.get(), run.get());
  EXPECT_EQ(os.str(), "Prefix:\nCycle:\n  s0\n  |  a\t{Acc[f]}\n  s1\n  |  b\t{Acc[g]}\n");
  // Unlike CVWY90 and SE05, a second Tau03 check reports nothing more.
  EXPECT_EQ(c->check(), nullptr);
  EXPECT_EQ(test::stat(r->get_statistics(), "search space states"), 2u);
}

// Options are read once, when the check is built: changing them later
// changes nothing.
TEST(tau03_opt, options_are_read_at_construction)
{
  vars v;
  std::unique_ptr<graph_automaton> g = automaton_of(v, two, two_way_cycle);
  std::unique_ptr<emptiness_check> c(new_tau03_opt_search(g.get(),
                                                          option_values()));
  // Accepted without error, yet it has no effect on a check that is already built.
  EXPECT_EQ(c->apply_option_text("!weights"), nullptr);
  std::unique_ptr<emptiness_check_result> r(c->check());
  ASSERT_NE(r, nullptr);
  // 2 transitions is the default Tau03_opt figure for this cycle in the statistics table; with
  // !weights in force it would be 3.
  EXPECT_EQ(test::stat(c->get_statistics(), "transitions"), 2u);
}

TEST(bit_state_hashing, negative_table_sizes_are_refused)
{
  vars v;
  std::unique_ptr<graph_automaton> g = automaton_of(v, one, two_loops);
  // Each size text must be refused by both constructors.
  for (const char* text: {"bsh=-1", "bsh=2048M", "bsh=-4K"})
    for (auto make: {new_magic_search, new_se05_search})
      {
        try
          {
            std::unique_ptr<emptiness_check> c(make(g.get(),
                                                    test::options(text)));
            // Reached only if construction returned instead of throwing.
            ADD_FAILURE() << text << " was accepted";
          }
        catch (const std::invalid_argument& e)
          {
            // The error message has to name the "bsh" option in quotes.
            EXPECT_NE(std::string(e.what()).find("\"bsh\""),
                      std::string::npos)
              << e.what();
          }
      }
  // Constructions that throw must not leave states handed out.
  EXPECT_EQ(g->live(), 0);
}

// States 1 and 5 share a slot of a one-byte table: once 1 is done, 5,
// the only state with an accepting loop, looks visited and is never
// explored.  In an eight-byte table they do not meet.
TEST(bit_state_hashing, a_collision_hides_a_cycle)
{
  vars v;
  std::unique_ptr<graph_automaton> g = automaton_of(
    v, one, [](const vars& v) {
      // State 5 holds the only accepting loop, reached from 0 by b.
      return std::vector<graph_edge>{{0, 1, v.a}, {0, 5, v.b},
                                     {5, 5, v.b, v.f}};
    });
  for (const char* name: {"CVWY90", "SE05"})
    {
      std::unique_ptr<emptiness_check> exact = test::registry_check(name,
                                                                    g.get());
      // The exact search finds the loop on 5.
      EXPECT_NE(std::unique_ptr<emptiness_check_result>(exact->check()),
                nullptr);
      std::unique_ptr<emptiness_check> bsh =
        test::registry_check(std::string(name) + "(bsh=1)", g.get());
      EXPECT_FALSE(bsh->is_reliable());
      // Collision with 1 marks 5 as visited before it is reached, so the one-byte search reports
      // an empty language.
      EXPECT_EQ(bsh->check(), nullptr) << name;
      std::unique_ptr<emptiness_check> large =
        test::registry_check(std::string(name) + "(bsh=8)", g.get());
      // The eight-byte table keeps 1 and 5 apart, and the loop is found again.
      EXPECT_NE(std::unique_ptr<emptiness_check_result>(large->check()),
                nullptr);
    }
  EXPECT_EQ(g->live(), 0);
}

using nested_checks_death = ::testing::Test;

// magic, SE05 and GV04 assert at most one acceptance condition, and Tau03 at least one; each death
// is matched against the file and the asserted expression.
TEST(nested_checks_death, acceptance_bounds)
{
  vars v;
  std::unique_ptr<graph_automaton> two_conds = automaton_of(v, two,
                                                            loop_on_both);
  std::unique_ptr<graph_automaton> no_cond = automaton_of(v, none, lone_loop);
  EXPECT_DEATH(new_magic_search(two_conds.get(), option_values()),
               test::failed_assertion(
                 "magic.cc", "a->number_of_acceptance_conditions() <= 1"));
  EXPECT_DEATH(new_se05_search(two_conds.get(), option_values()),
               test::failed_assertion(
                 "se05.cc", "a->number_of_acceptance_conditions() <= 1"));
  EXPECT_DEATH(new_gv04_check(two_conds.get(), option_values()),
               test::failed_assertion(
                 "gv04.cc", "a->number_of_acceptance_conditions() <= 1"));
  EXPECT_DEATH(new_tau03_search(no_cond.get(), option_values()),
               test::failed_assertion(
                 "tau03.cc", "a->number_of_acceptance_conditions() > 0"));
}

// An option that needs another is not read alone: "ordering" without
// "condstack" searches as the default does, and so does "redweights"
// without "weights" as "!weights, !redweights".  Each of them, with the
// option it needs, does change some search.
TEST(tau03_opt, dependent_options)
{
  std::mt19937 gen(2003);
  vars v;
  int ordering_matters = 0;
  int redweights_matters = 0;
  for (int round = 0; round < 200; ++round)
    {
      // Every random automaton uses both f and g, as Tau03_opt needs conditions to work with.
      test::acceptance_set acc({v.f, v.g});
      // n ranges from 2 to 9 states, and the edge count from n to 3n - 1; for example, n = 4 gives
      // 4 to 11 edges.
      int n = 2 + gen() % 8;
      std::vector<graph_edge> edges =
        test::random_edges(gen, n, n + gen() % (2 * n), {v.a, v.b}, acc);
      graph_automaton g(&v.dict, 0, edges, acc.all, acc.neg);
      // Returns the statistics text plus whether a run was found, so two option sets compare equal
      // only if they both work and answer alike.
      auto search = [&](const char* options) {
        std::unique_ptr<emptiness_check> c =
          test::registry_check(std::string("Tau03_opt(") + options + ")", &g);
        std::unique_ptr<emptiness_check_result> r(c->check());
        return test::statistics_text(*c) + (r ? "found" : "empty");
      };
      std::string what = std::to_string(round);
      // "ordering" alone must match the default search exactly, and "redweights" without "weights"
      // must match "!weights, !redweights".
      EXPECT_EQ(search("ordering"), search("")) << what;
      EXPECT_EQ(search("!weights, redweights"), search("!weights, !redweights"))
        << what;
      // Counts the rounds where the option does make a difference once its prerequisite is
      // enabled.
      ordering_matters += search("condstack, ordering") != search("condstack");
      redweights_matters += search("!redweights") != search("");
    }
  // At least one of the 200 rounds must show each option changing the search.
  EXPECT_GT(ordering_matters, 0);
  EXPECT_GT(redweights_matters, 0);
}
