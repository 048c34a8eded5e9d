/*
 * Pins the exact behaviour of each sequential check on tiny hand-built automata: its answer,
 * chosen statistics columns and, for some checks, whole statistics lines. Each test builds
 * fast_tables, wraps an edge list in a counting_automaton, runs a check through run<C> or directly
 * over a simple_instance_factory, and reads columns with test::column. Checking live() against
 * zero afterwards shows that every state handed out was given back once the check and its factory
 * were destroyed. Death tests match an assertion by both its file and its condition text.
 */
#include "fasttgbaalgos/ec/check_table.hh"
#include "fasttgbaalgos/ec/ingoing.hh"
#include "support/death.hh"
#include "support/fast_automata.hh"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace vesk;
using test::counting_automaton;
using test::fast_edge;
using test::fast_tables;
using test::run;

namespace
{
  // Edges are source and destination pairs, with state 0 as the initial state; with no edges, the
  // automaton is just that one state.
  const std::vector<fast_edge> lone_state = {};
  const std::vector<fast_edge> self_loop = {{0, 0}};
  const std::vector<fast_edge> three_cycle = {{0, 1}, {1, 2}, {2, 0}};
  const std::vector<fast_edge> three_chain = {{0, 1}, {1, 2}};
}

// A simple factory exposes only a strong part, which is the automaton itself; asking an instance
// for its weak or terminal part fails the assertion "false" in ec.cc.
TEST(ec, simple_instances_offer_the_whole_automaton_as_strong_part)
{
  fast_tables t;
  counting_automaton a(t, 0, {});
  simple_instance_factory f(&a);
  EXPECT_TRUE(f.has_strong_part());
  EXPECT_FALSE(f.has_weak_part());
  EXPECT_FALSE(f.has_terminal_part());
  std::unique_ptr<instance_automaton> i(f.make_instance());
  EXPECT_EQ(i->whole_automaton(), &a);
  EXPECT_EQ(i->strong_part(), &a);
  EXPECT_DEATH(i->weak_part(), test::failed_assertion("ec.cc", "false"));
  EXPECT_DEATH(i->terminal_part(), test::failed_assertion("ec.cc", "false"));
}

TEST(ec, options_are_compared_exactly)
{
  fast_tables t;
  counting_automaton a(t, 0, {});
  simple_instance_factory f(&a);
  // These texts must match the asserted conditions character for character, because
  // failed_assertion compares them with the message of the death.
  const char* a_text = "!option.compare(\"+cs+ds\") || !option.compare(\"\")";
  const char* b_text = "!option.compare(\"+ds\") || !option.compare(\"\")";
  const char* c_text = "!option.compare(\"+cs\") || !option.compare(\"\")";
  const char* d_text = "!option.compare(\"-cs\") || "
                       "!option.compare(\"+cs\") || !option.compare(\"\")";
  // The shared option parser asserts the options of most checks; the two
  // that also take "-cs" assert theirs in the file of their search.
  const char* shared = "check_options.cc";
  struct option_assertion
  {
    const char* file;
    const char* text;
  };
  // at() throws for any name missing here, so this map must gain an entry whenever all_checks()
  // gains a check.
  std::map<std::string, option_assertion> assertion = {
    {"tarjan_scc", {shared, b_text}},
    {"dijkstra_scc", {shared, a_text}},
    {"dijkstracheck", {shared, a_text}},
    {"opt_tarjan_scc", {"opt_tarjan_scc.cc", d_text}},
    {"opt_tarjan_ec", {"opt_tarjan_scc.cc", d_text}},
    {"opt_dijkstra_scc", {shared, c_text}},
    {"opt_dijkstra_ec", {shared, c_text}},
    {"union_scc", {shared, a_text}},
    {"unioncheck", {shared, c_text}},
    {"tarjanunioncheck", {shared, c_text}},
    {"lazycheck", {shared, b_text}},
    {"stats", {shared, b_text}},
    {"opt_ndfs", {"opt_ndfs.cc", d_text}},
  };
  // Each bad option is close to a valid one: a leading space, upper case, or the two flags in
  // reversed order. All must die, since options are compared as whole strings and not parsed.
  for (const test::check_kind& k : test::all_checks())
    for (std::string bad : {std::string(" ") + k.options.front(),
                            std::string("+CS"), std::string("+ds+cs")})
      {
        const option_assertion& a = assertion.at(k.name);
        EXPECT_DEATH(k.make(&f, bad), test::failed_assertion(a.file, a.text))
          << k.name << bad;
      }
  // ingoing is not in all_checks(), so its "+DS", which differs from "+ds" only by case, is tested
  // on its own against the shared parser.
  EXPECT_DEATH(ingoing(&f, "+DS"), test::failed_assertion(shared, b_text));
}

// In every expected line the memory column is 4 per state. For example, on three_cycle there is
// one SCC with no trivial SCC, while on three_chain there are three SCCs, all trivial. With "+ds"
// only the dead column changes, rising to the number of states.
TEST(tarjan_scc, statistics_of_small_shapes)
{
  struct shape_case
  {
    std::vector<fast_edge> edges;
    std::string option;
    std::string line;
  };
  // max depth, 0, max live, dead, updates, 0, SCCs, transitions, states,
  // memory, trivial SCCs.
  const std::vector<shape_case> cases = {
    {lone_state, "-ds", "1,0,1,0,0,0,1,0,1,4,1"},
    {lone_state, "+ds", "1,0,1,1,0,0,1,0,1,4,1"},
    {self_loop, "-ds", "1,0,1,0,1,0,1,1,1,4,1"},
    {three_cycle, "-ds", "3,0,3,0,1,0,1,3,3,12,0"},
    {three_chain, "-ds", "3,0,3,0,0,0,3,2,3,12,3"},
    {three_chain, "+ds", "3,0,3,3,0,0,3,2,3,12,3"},
  };
  for (const shape_case& c : cases)
    {
      fast_tables t;
      counting_automaton a(t, 0, c.edges);
      test::run_result r = run<tarjan_scc>(a, c.option);
      EXPECT_FALSE(r.answer);
      EXPECT_EQ(r.line, c.line);
      // run() destroys its check and factory before returning, so a nonzero count here means a
      // state was kept.
      EXPECT_EQ(a.live(), 0);
    }
}

TEST(tarjan_scc, a_closed_state_met_again_is_dead_and_released)
{
  fast_tables t;
  // 1 closes before 2 reaches it again.
  counting_automaton a(t, 0, {{0, 1}, {0, 2}, {2, 1}});
  // The same automaton is reused for both options, so it must also be back to zero live states
  // after each run.
  for (const char* option : {"+ds", "-ds"})
    {
      test::run_result r = run<tarjan_scc>(a, option);
      // Reaching state 1 again from 2 counts no update and starts no merge, leaving three separate
      // SCCs.
      EXPECT_EQ(test::column(r.line, 4), "0") << option;
      EXPECT_EQ(test::column(r.line, 6), "3") << option;
      EXPECT_EQ(a.live(), 0);
    }
}

TEST(dijkstra_checks, merges_and_marks)
{
  // Two marks: an accepting cycle must carry mark 0 and mark 1 somewhere on it.
  fast_tables t(0, 2);
  counting_automaton both(t, 0, {{0, 1, {}, {0}}, {1, 0, {}, {1}}});
  counting_automaton only_b(t, 0, {{0, 1, {}, {1}}, {1, 0, {}, {1}}});
  counting_automaton loop(t, 0, {{0, 0, {}, {0, 1}}, {0, 1}});
  for (std::string option : {"-cs-ds", "+cs+ds"})
    {
      // On both, the cycle 0 and 1 collects both marks after two transitions; on only_b, mark 0
      // never appears, so the answer is empty.
      test::run_result r = run<dijkstracheck>(both, option);
      EXPECT_TRUE(r.answer);
      EXPECT_EQ(test::column(r.line, 7), "2");
      r = run<dijkstracheck>(only_b, option);
      EXPECT_FALSE(r.answer);
      // One component; one update; one more root popped by the merge.
      EXPECT_EQ(test::column(r.line, 4), "1");
      EXPECT_EQ(test::column(r.line, 5), "1");
      EXPECT_EQ(test::column(r.line, 6), "1");
      r = run<dijkstracheck>(loop, option);
      // The self-loop on 0 carries both marks, and only one transition is counted, so the edge 0
      // to 1 is never taken.
      EXPECT_TRUE(r.answer);
      EXPECT_EQ(test::column(r.line, 7), "1");
      for (const counting_automaton* a : {&both, &only_b, &loop})
        {
          // The decomposition never answers true, and it must find as many SCCs as tarjan_scc with
          // its default option.
          r = run<dijkstra_scc>(*a, option);
          EXPECT_FALSE(r.answer);
          EXPECT_EQ(test::column(r.line, 6),
                    test::column(run<tarjan_scc>(*a, "").line, 6));
        }
    }
  EXPECT_EQ(both.live() + only_b.live() + loop.live(), 0);
}

TEST(dijkstra_checks, compressed_roots_count_runs_once)
{
  fast_tables t;
  counting_automaton chain(t, 0, three_chain);
  struct max_case
  {
    std::string option;
    std::string max_roots;
  };
  // On the chain 0, 1, 2, each state is its own root, so the maximum root count (column 1) is 3
  // without "+cs" and 1 with it, for both classes.
  for (max_case c : std::vector<max_case>{{"-cs-ds", "3"},
                                          {"-cs+ds", "3"},
                                          {"+cs-ds", "1"},
                                          {"+cs+ds", "1"}})
    for (bool check : {false, true})
      {
        test::run_result r = check ? run<dijkstracheck>(chain, c.option)
                                   : run<dijkstra_scc>(chain, c.option);
        EXPECT_EQ(test::column(r.line, 1), c.max_roots) << c.option;
      }
}

TEST(union_checks, answers_and_counters)
{
  fast_tables none;
  fast_tables one(0, 1);
  // Only the cycle 1 <-> 2 exists, without the mark.
  counting_automaton unmarked(one, 0,
                              {{0, 1, {}, {0}}, {1, 2}, {2, 1}, {2, 3}});
  counting_automaton no_marks(none, 0, {{0, 1}, {1, 1}});
  counting_automaton marked_loop(one, 0, {{0, 0, {}, {0}}});
  for (const char* option : {"-cs", "+cs"})
    {
      test::run_result u = run<unioncheck>(unmarked, option);
      test::run_result tu = run<tarjanunioncheck>(unmarked, option);
      EXPECT_FALSE(u.answer);
      EXPECT_FALSE(tu.answer);
      EXPECT_EQ(test::column(u.line, 6), "3");
      EXPECT_EQ(test::column(tu.line, 6), "3");
      // With zero marks, any cycle is accepting, so the self-loop on 1 makes this automaton
      // nonempty.
      EXPECT_TRUE(run<unioncheck>(no_marks, option).answer);
      EXPECT_TRUE(run<tarjanunioncheck>(no_marks, option).answer);
      u = run<unioncheck>(marked_loop, option);
      EXPECT_TRUE(u.answer);
      EXPECT_EQ(test::column(u.line, 7), "1");
      tu = run<tarjanunioncheck>(marked_loop, option);
      EXPECT_TRUE(tu.answer);
      EXPECT_EQ(test::column(tu.line, 7), "1");
    }
  for (const char* option : {"-cs-ds", "-cs+ds", "+cs-ds", "+cs+ds"})
    {
      // union_scc only decomposes, so it answers false even on a marked loop.
      EXPECT_FALSE(run<union_scc>(marked_loop, option).answer);
      EXPECT_EQ(test::column(run<union_scc>(unmarked, option).line, 6), "3");
    }
  // Only the maximum root stack size and memory differ between "-cs" and
  // "+cs".
  test::run_result plain = run<unioncheck>(unmarked, "-cs");
  test::run_result compressed = run<unioncheck>(unmarked, "+cs");
  // Columns 1 and 9 are left out of this comparison; every other column must be equal.
  for (int col : {0, 2, 3, 4, 5, 6, 7, 8, 10})
    EXPECT_EQ(test::column(plain.line, col), test::column(compressed.line, col));
  EXPECT_EQ(unmarked.live() + no_marks.live() + marked_loop.live(), 0);
}

TEST(union_checks, tarjan_form_finds_a_cycle_when_a_child_is_left)
{
  fast_tables t(0, 2);
  // The tree edge 0 -> 1 carries A and the back edge B; a third state is
  // explored before 1 is left.
  counting_automaton a(t, 0, {{0, 1, {}, {0}}, {1, 0, {}, {1}}, {1, 2}});
  // The Tarjan form reports only when 1 is left, after state 2 has been entered, so column 8
  // counts 3 states, while unioncheck stops at the back edge after 2 states.
  test::run_result tu = run<tarjanunioncheck>(a, "+cs");
  EXPECT_TRUE(tu.answer);
  EXPECT_EQ(test::column(tu.line, 8), "3");
  test::run_result u = run<unioncheck>(a, "+cs");
  EXPECT_TRUE(u.answer);
  EXPECT_EQ(test::column(u.line, 8), "2");
  EXPECT_EQ(a.live(), 0);
}

TEST(ingoing, counts_states_entered_only_from_their_discoverer)
{
  struct ingoing_case
  {
    std::vector<fast_edge> edges;
    std::string line;
  };
  // Lines read "x/y (z)", with y the number of states. The extra edge 0 to 2 lowers x from 2 to 1.
  // A repeated edge 0 to 1 leaves x at 2. On the cycle, x stays 2 but z becomes 0.
  const std::vector<ingoing_case> cases = {
    {lone_state, "0/1 (0)"},
    {three_chain, "2/3 (2)"},
    {{{0, 1}, {1, 2}, {0, 2}}, "1/3 (1)"},
    {{{0, 1}, {0, 1}, {1, 2}}, "2/3 (2)"},
    {three_cycle, "2/3 (0)"},
  };
  for (const ingoing_case& c : cases)
    for (const char* option : {"-ds", "+ds", ""})
      {
        fast_tables t;
        counting_automaton a(t, 0, c.edges);
        {
          simple_instance_factory f(&a);
          ingoing i(&f, option);
          EXPECT_FALSE(i.check());
          EXPECT_EQ(i.statistics_csv(), c.line) << option;
        }
        EXPECT_EQ(a.live(), 0);
      }
}

TEST(lazycheck, marks_travel_to_the_parent)
{
  fast_tables t(0, 1);
  fast_tables none;
  // The only accepting transition is the tree edge 1 -> 2.
  counting_automaton a(t, 0, {{0, 1}, {1, 2, {}, {0}}, {2, 1}, {2, 3}});
  counting_automaton no_marks(none, 0, {{0, 1}, {1, 0}});
  for (const char* option : {"-ds", "+ds"})
    {
      test::run_result r = run<lazycheck>(a, option);
      EXPECT_TRUE(r.answer) << option;
      // Found when 2 is left, after 3 was explored.
      EXPECT_EQ(test::column(r.line, 8), "4");
      // The dead column is 0 with "-ds" and 1 with "+ds".
      EXPECT_EQ(test::column(r.line, 3),
                std::string(option) == "-ds" ? "0" : "1");
      // Without marks, the unmarked cycle 0 and 1 is enough for a true answer.
      EXPECT_TRUE(run<lazycheck>(no_marks, option).answer);
    }
  EXPECT_EQ(a.live() + no_marks.live(), 0);
}

TEST(stats, lines_of_small_shapes)
{
  struct stats_case
  {
    int marks;
    std::vector<fast_edge> edges;
    bool ignore_marks;
    std::string head;
    std::vector<std::string> sizes;
    std::vector<std::string> degrees;
  };
  const std::vector<stats_case> cases = {
    {0, lone_state, false, "1,0,0,1,1,0,0,0,0,0,0,1,0,0,1,1,1,1",
     {"<1;1;0;0;1;0;0;0>"}, {"<0;1>"}},
    {1, {{0, 0, {}, {0}}}, false, "1,1,1,1,1,0,1,0,0,0,0,0,1,1,0,0,1,1",
     {"<1;1;1;0;1;0;0;0>"}, {"<1;1>"}},
    {1, {{0, 0, {}, {0}}}, true, "1,1,0,1,0,1,1,0,0,0,0,0,1,0,0,0,1,1",
     {"<1;1;1;0;0;0;0;0>"}, {"<1;1>"}},
    {1, three_chain, false, "3,2,1,3,0,3,0,0,0,0,0,3,0,0,3,3,3,3",
     {"<1;3;0;2;0;0;0;0>"}, {"<0;1>", "<1;2>"}},
    {0, {{0, 1}, {1, 0}, {1, 2}}, false, "3,3,0,2,2,0,1,0,0,0,0,1,0,0,1,1,3,3",
     {"<1;1;0;0;1;0;0;0>", "<2;1;2;1;1;0;0;0>"}, {"<0;1>", "<1;1>", "<2;1>"}},
  };
  for (const stats_case& c : cases)
    for (const char* option : {"-ds", "+ds"})
      {
        fast_tables t(0, c.marks);
        counting_automaton a(t, 0, c.edges);
        // The third argument reaches the constructor of stats through the variadic arguments of
        // run, after the option string.
        test::run_result r = run<stats>(a, std::string(option), c.ignore_marks);
        EXPECT_FALSE(r.answer);
        // The tables print in hash order: compare them as sets.
        std::string line = r.line;
        // Everything before the first ",<" is the fixed head of 18 columns, and columns 18 and 19
        // hold the tables.
        std::size_t cut = line.find(",<");
        ASSERT_NE(cut, std::string::npos) << line;
        EXPECT_EQ(line.substr(0, cut), c.head) << option;
        std::string sizes = test::column(line, 18);
        std::string degrees = test::column(line, 19);
        // Splits a field at single spaces into a set of groups, so that hash order does not
        // matter; an empty field gives an empty set.
        auto groups = [](const std::string& field) {
          std::set<std::string> res;
          std::size_t start = 0;
          while (start < field.size())
            {
              std::size_t end = field.find(' ', start);
              if (end == std::string::npos)
                end = field.size();
              res.insert(field.substr(start, end - start));
              start = end + 1;
            }
          return res;
        };
        EXPECT_EQ(groups(sizes),
                  std::set<std::string>(c.sizes.begin(), c.sizes.end()));
        EXPECT_EQ(groups(degrees),
                  std::set<std::string>(c.degrees.begin(), c.degrees.end()));
        EXPECT_EQ(a.live(), 0);
      }
}
