/*
 * Tests the emptiness-check base classes against small hand-built automata. It covers the depth
 * and state counters of ec_statistics, the defaults of a check and of its result, and how option
 * text reaches the on_options_changed hook. It also covers how tgba_run copies and assignments
 * duplicate and release states, the text of write_run, and how run_to_automaton turns a lasso into
 * an automaton or asserts on a bad one. The automaton's live() count tracks every state copy, so a
 * test can see exactly which object owns which state.
 */
#include "tgbaalgos/emptiness.hh"

#include "support/automata.hh"
#include "support/death.hh"
#include "support/emptiness.hh"
#include "tgba/bdddict.hh"
#include "tgba/bddprint.hh"
#include "tgbaalgos/emptiness_stats.hh"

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

  // A check that records what its option hook saw.
  class probe_check : public emptiness_check, public ec_statistics
  {
  public:
    using emptiness_check::emptiness_check;

    // The check finds nothing; the probe only exposes the option hook and the statistics it
    // inherits.
    emptiness_check_result* check() override { return nullptr; }

    // One entry per hook call, holding a copy of the options as they were before the text was
    // applied.
    std::vector<option_values> previous;

  protected:
    void
    on_options_changed(const option_values& p) override
    {
      previous.push_back(p);
    }
  };

  // A check with no statistics at all.
  class bare_check : public emptiness_check
  {
  public:
    using emptiness_check::emptiness_check;
    emptiness_check_result* check() override { return nullptr; }
  };

  // The search-space count is fixed at 42 so the test can read it back through the generic
  // get("search space states").
  class probe_result : public emptiness_check_result, public acss_statistics
  {
  public:
    using emptiness_check_result::emptiness_check_result;
    unsigned search_space_states() const override { return 42; }

    // Counts hook calls: one per applied text, not one per item, as the "a !b" check below shows.
    int changes = 0;

  protected:
    void on_options_changed(const option_values&) override { ++changes; }
  };
}

TEST(emptiness_statistics, depth_keeps_its_maximum)
{
  ec_statistics s;
  s.increase_depth(3);
  s.decrease_depth(2);
  EXPECT_EQ(s.depth(), 1u);
  EXPECT_EQ(s.max_depth(), 3u);
  // The default step is one, so depth goes from 1 to 2 and stays under the recorded maximum of 3.
  s.increase_depth();
  EXPECT_EQ(s.max_depth(), 3u);
  s.add_state();
  s.add_state();
  s.add_transition();
  EXPECT_EQ(s.get("states"), 2u);
  EXPECT_EQ(s.get("transitions"), 1u);
  EXPECT_EQ(s.get("max. depth"), 3u);
  // The depth itself is not a statistic.
  EXPECT_FALSE(s.get("depth").has_value());
  // set_states replaces the count of two outright instead of adding to it.
  s.set_states(9);
  EXPECT_EQ(s.states(), 9u);
}

TEST(emptiness_statistics_death, depth_cannot_go_below_zero)
{
  ec_statistics s;
  s.increase_depth(1);
  // Depth 1 minus 2 would wrap around; decrease_depth asserts instead.
  EXPECT_DEATH(s.decrease_depth(2),
               test::failed_assertion_in("emptiness_stats.cc",
                                         "ec_statistics::decrease_depth"));
}

TEST(emptiness_check, defaults_of_a_check)
{
  vars v;
  graph_automaton aut(&v.dict, 0, {});
  probe_check c(&aut, option_values());
  EXPECT_TRUE(c.is_reliable());
  std::ostringstream os;
  // Nothing is written by default, even though the probe carries ec_statistics counters.
  c.write_statistics(os);
  EXPECT_EQ(os.str(), "");
  const unsigned_statistics* s = c.get_statistics();
  // get_statistics hands back the check's own ec_statistics subobject, not a copy.
  ASSERT_EQ(s, static_cast<const unsigned_statistics*>(&c));
  std::vector<std::string> names;
  // The names come out in the alphabetical order that the expected vector lists.
  for (auto& [name, g]: s->statistic_getters)
    names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"max. depth", "states",
                                              "transitions"}));
  bare_check bare(&aut, option_values());
  // Without a statistics base class, get_statistics gives nullptr.
  EXPECT_EQ(bare.get_statistics(), nullptr);
  EXPECT_EQ(bare.automaton(), &aut);
}

// The hook sees the options as they were, also when the text is wrong, and
// the items before the error stay set.
TEST(emptiness_check, option_text_is_applied_item_by_item)
{
  vars v;
  graph_automaton aut(&v.dict, 0, {});
  option_values o;
  o.parse_text("x=1");
  probe_check c(&aut, o);
  // A nullptr return means the whole text parsed; x goes from 1 to 3 and y is set to 2.
  EXPECT_EQ(c.apply_option_text("y=2, x=3"), nullptr);
  ASSERT_EQ(c.previous.size(), 1u);
  EXPECT_EQ(c.previous[0].value_of("x"), 1);
  // y was never set before, so the hook reads it as 0.
  EXPECT_EQ(c.previous[0].value_of("y"), 0);
  const char* text = "z=4, w=";
  const char* err = c.apply_option_text(text);
  ASSERT_NE(err, nullptr);
  // In "z=4, w=" the offsets run z 0, = 1, 4 2, comma 3, space 4, w 5, so the error points at the
  // item "w=", which has no value.
  EXPECT_EQ(err, text + 5);
  ASSERT_EQ(c.previous.size(), 2u);
  EXPECT_EQ(c.previous[1].value_of("z"), 0);
  // z=4 took effect although a later item failed, and x keeps the 3 from the previous text.
  EXPECT_EQ(c.options().value_of("z"), 4);
  EXPECT_EQ(c.options().value_of("x"), 3);
}

TEST(emptiness_check_result, defaults_and_statistics)
{
  vars v;
  graph_automaton aut(&v.dict, 0, {});
  probe_result r(&aut, option_values());
  // The base result has no run to offer.
  EXPECT_EQ(r.accepting_run(), nullptr);
  const unsigned_statistics* s = r.get_statistics();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->get("search space states"), 42u);
  EXPECT_EQ(s->get("(non unique) states for prefix"), 0u);
  // Each add_cycle_state adds one to the cycle counter, which starts at 0.
  r.add_cycle_state();
  EXPECT_EQ(s->get("(non unique) states for cycle"), 1u);
  EXPECT_EQ(r.apply_option_text("a !b"), nullptr);
  EXPECT_EQ(r.changes, 1);
  // "!b" stores 0 for b, so the fallback 7 is not used.
  EXPECT_EQ(r.options().value_or("b", 7), 0);
}

namespace
{
  // s0 -a,f-> s1 -!b,f-> s2 -b,g-> s1: the lasso s0 (s1 s2)^w.
  struct lasso_fixture
  {
    vars v;
    // The last edge runs parallel to 1->2 but with b and both conditions; the last two arguments
    // are the mask of all conditions and the conjunction of their negations.
    graph_automaton aut{&v.dict, 0,
                        {{0, 1, v.a, v.mf}, {1, 2, !v.b, v.mf},
                         {2, 1, v.b, v.mg},
                         {1, 2, v.b, v.mf | v.mg}},
                        v.mf | v.mg, (!v.f) & (!v.g)};

    // A copy of state n, owned by the caller.
    const state*
    make(int n)
    {
      // The walk keeps its own states; duplicate hands the caller a separate copy that adds one to
      // live().
      test::automaton_walk w = test::walk(&aut);
      for (const state* s: w.states)
        if (graph_automaton::number_of(s) == n)
          return s->duplicate();
      // A number that no reachable state carries gives nullptr.
      return nullptr;
    }

    tgba_run*
    run()
    {
      // One prefix step and two cycle steps, each holding a fresh copy, so a new run accounts for
      // three live states.
      auto* r = new tgba_run;
      r->prefix.push_back({make(0), v.a, v.mf});
      r->cycle.push_back({make(1), !v.b, v.mf});
      r->cycle.push_back({make(2), v.b, v.mg});
      return r;
    }

  };
}

TEST(tgba_run, owns_copies_and_gives_them_back)
{
  lasso_fixture x;
  {
    std::unique_ptr<tgba_run> r(x.run());
    EXPECT_EQ(x.aut.live(), 3);
    {
      // The copy constructor duplicates each of the three states: 3 + 3 = 6.
      tgba_run copy(*r);
      EXPECT_EQ(x.aut.live(), 6);
      EXPECT_EQ(test::run_defect(&x.aut, &copy), "");
      tgba_run other;
      other.cycle.push_back({x.make(1), !x.v.b, x.v.mf});
      EXPECT_EQ(x.aut.live(), 7);
      // Assignment releases other's single state and copies three: 7 - 1 + 3 = 9.
      other = *r;
      EXPECT_EQ(x.aut.live(), 9);
      ASSERT_EQ(other.prefix.size(), 1u);
      ASSERT_EQ(other.cycle.size(), 2u);
      EXPECT_EQ(other.cycle.back().acc, x.v.mg);
      tgba_run& same = other;
      // Self-assignment neither releases nor copies, so the count stays at 9.
      other = same;
      EXPECT_EQ(x.aut.live(), 9);
      EXPECT_EQ(test::run_defect(&x.aut, &other), "");
    }
    // Leaving the scope deletes copy and other, which held three states each: 9 - 6 = 3.
    EXPECT_EQ(x.aut.live(), 3);
  }
  // Deleting r returns the last three.
  EXPECT_EQ(x.aut.live(), 0);
}

TEST(tgba_run, listing)
{
  lasso_fixture x;
  std::unique_ptr<tgba_run> r(x.run());
  std::ostringstream os;
  write_run(os, &x.aut, r.get());
  // Each step prints its state on one line, then "|  label", a tab and the acceptance set.
  EXPECT_EQ(os.str(),
            "Prefix:\n"
            "  s0\n"
            "  |  a\t{Acc[f]}\n"
            "Cycle:\n"
            "  s1\n"
            "  |  !b\t{Acc[f]}\n"
            "  s2\n"
            "  |  b\t{Acc[g]}\n");
  tgba_run only_cycle;
  only_cycle.cycle.push_back({x.make(0), x.v.a, x.v.mf | x.v.mg});
  std::ostringstream os2;
  write_run(os2, &x.aut, &only_cycle);
  // The Prefix header still appears when the prefix is empty; the set lists g before f.
  EXPECT_EQ(os2.str(), "Prefix:\nCycle:\n  s0\n  |  a\t{Acc[g], Acc[f]}\n");
}

namespace
{
  // Every transition of a run's automaton as "source -> dest: label acc".
  std::vector<std::string>
  transitions_of(const tgba* a)
  {
    test::automaton_walk w = test::walk(a);
    std::vector<std::string> res;
    for (const test::edge& e: w.edges)
      res.push_back(a->state_to_string(e.source) + " -> "
                    + a->state_to_string(e.dest) + ": "
                    + format_bdd_as_formula(a->get_dict(), e.cond) + " "
                    + format_bdd_acc_set(a->get_dict(), e.acc));
    return res;
  }

  // Every state of the graph shows the same text.
  class anonymous_graph : public graph_automaton
  {
  public:
    using graph_automaton::graph_automaton;
    // Every state prints as "x", yet the "same texts" case still gets three distinct output
    // states, numbered 1 to 3.
    std::string state_to_string(const state*) const override { return "x"; }
  };

  struct lasso_case
  {
    const char* name;
    // A builder instead of a fixed list, so each case's edges use the variables of its own fresh
    // vars.
    std::vector<graph_edge> (*edges)(const vars&);
    // Run steps as (state, index of the edge taken); the prefix first.
    std::vector<std::pair<int, int>> prefix;
    std::vector<std::pair<int, int>> cycle;
    bool anonymous;
    std::vector<std::string> expected;
  };
}

// Each run state becomes one state named after its first meeting; the
// transitions follow the lasso, parallel ones joined.
TEST(run_to_automaton, follows_the_lasso)
{
  // Edge 3 runs parallel to edge 1 but carries both conditions; edge 4 is a self-loop on the
  // initial state that meets every condition in one step.
  auto ring = [](const vars& v) {
    return std::vector<graph_edge>{
      {0, 1, v.a, v.mf}, {1, 2, !v.b, v.mf}, {2, 1, v.b, v.mg},
      {1, 2, v.b, v.all}, {0, 0, v.a, v.all}};
  };
  // The two 0->1 edges differ only in their label, so their steps merge into "a | b" with the
  // shared {Acc[f]}.
  auto parallel = [](const vars& v) {
    return std::vector<graph_edge>{
      {0, 1, v.a, v.mf}, {0, 1, v.b, v.mf}, {1, 0, bddtrue, v.mg}};
  };
  // Steps with the same ends and the same acceptance are joined by or-ing their labels; the two s1
  // -> s2 steps with different sets stay apart.
  std::vector<lasso_case> cases{
    {"one-step cycle on the initial state", ring, {}, {{0, 4}}, false,
     {"s0 (1) -> s0 (1): a {Acc[g], Acc[f]}"}},
    {"prefix then a two-state cycle", ring, {{0, 0}}, {{1, 1}, {2, 2}}, false,
     {"s0 (1) -> s1 (2): a {Acc[f]}", "s1 (2) -> s2 (3): !b {Acc[f]}",
      "s2 (3) -> s1 (2): b {Acc[g]}"}},
    {"cycle back into the prefix", ring, {{0, 0}, {1, 1}}, {{2, 2}, {1, 3}},
     false,
     {"s0 (1) -> s1 (2): a {Acc[f]}", "s1 (2) -> s2 (3): !b {Acc[f]}",
      "s1 (2) -> s2 (3): b {Acc[g], Acc[f]}", "s2 (3) -> s1 (2): b {Acc[g]}"}},
    {"same texts", ring, {{0, 0}}, {{1, 1}, {2, 2}}, true,
     {"x (1) -> x (2): a {Acc[f]}", "x (2) -> x (3): !b {Acc[f]}",
      "x (3) -> x (2): b {Acc[g]}"}},
    {"parallel steps joined", parallel, {},
     {{0, 0}, {1, 2}, {0, 1}, {1, 2}}, false,
     {"s0 (1) -> s1 (2): a | b {Acc[f]}", "s1 (2) -> s0 (1): 1 {Acc[g]}"}},
  };
  for (const lasso_case& c: cases)
    {
      vars v;
      std::vector<graph_edge> edges = c.edges(v);
      std::unique_ptr<graph_automaton> aut;
      if (c.anonymous)
        aut = std::make_unique<anonymous_graph>(&v.dict, 0, edges,
                                                v.mf | v.mg, (!v.f) & (!v.g));
      else
        aut = std::make_unique<graph_automaton>(&v.dict, 0, edges,
                                                v.mf | v.mg, (!v.f) & (!v.g));
      {
        // The walk is scoped so its states are gone before the live() check after the block.
        test::automaton_walk w = test::walk(aut.get());
        auto copy = [&](int n) {
          for (const state* s: w.states)
            if (graph_automaton::number_of(s) == n)
              return static_cast<const state*>(s->duplicate());
          return static_cast<const state*>(nullptr);
        };
        tgba_run run;
        for (auto [n, e]: c.prefix)
          run.prefix.push_back({copy(n), edges[e].cond, edges[e].acc});
        for (auto [n, e]: c.cycle)
          run.cycle.push_back({copy(n), edges[e].cond, edges[e].acc});
        // The run must be a valid accepting lasso of aut before it is converted.
        ASSERT_EQ(test::run_defect(aut.get(), &run), "") << c.name;
        std::unique_ptr<tgba_explicit_string> r(
          run_to_automaton(aut.get(), &run));
        EXPECT_EQ(transitions_of(r.get()), c.expected) << c.name;
        EXPECT_EQ(r->all_acceptance_conditions(), v.mf | v.mg) << c.name;
        EXPECT_FALSE(test::language_is_empty(r.get())) << c.name;
      }
      // The run, the result and the walk are all gone by now, so every state must have been given
      // back.
      EXPECT_EQ(aut->live(), 0) << c.name;
    }
}

TEST(run_to_automaton_death, rejects_what_is_no_accepting_lasso)
{
  vars v;
  graph_automaton aut(&v.dict, 0, {{0, 1, v.a, v.mf}, {1, 0, v.b, v.mg}},
                      v.mf | v.mg, (!v.f) & (!v.g));
  test::automaton_walk w = test::walk(&aut);
  // The walk lists the states in the order named here, s0 and then s1.
  const state* s0 = w.states[0];
  const state* s1 = w.states[1];
  auto die = [&](std::vector<tgba_run::step> prefix,
                 std::vector<tgba_run::step> cycle) {
    tgba_run run;
    for (auto& st: prefix)
      run.prefix.push_back({st.s->duplicate(), st.label, st.acc});
    for (auto& st: cycle)
      run.cycle.push_back({st.s->duplicate(), st.label, st.acc});
    delete run_to_automaton(&aut, &run);
  };
  // A run with no cycle is rejected.
  EXPECT_DEATH(die({{s0, v.a, v.mf}}, {}),
               test::failed_assertion("emptiness.cc", "!run->cycle.empty()"));
  // With an empty prefix the cycle must start at the initial state, and s1 is not it.
  EXPECT_DEATH(die({}, {{s1, v.b, v.mg}, {s0, v.a, v.mf}}),
               test::failed_assertion("emptiness.cc",
                                      "s->compare(i->s) == 0"));
  // From s0 only an a-labelled edge exists, so no successor matches the step labelled b.
  EXPECT_DEATH(die({}, {{s0, v.b, v.mf}, {s1, v.b, v.mg}}),
               test::failed_assertion("emptiness.cc", "!j->done()"));
  // The edge from s1 carries g, not f, so again no successor matches.
  EXPECT_DEATH(die({}, {{s0, v.a, v.mf}, {s1, v.b, v.mf}}),
               test::failed_assertion("emptiness.cc", "!j->done()"));
  graph_automaton partial(&v.dict, 0, {{0, 1, v.a, v.mf}, {1, 0, v.b}},
                          v.mf | v.mg, (!v.f) & (!v.g));
  test::automaton_walk pw = test::walk(&partial);
  tgba_run run;
  run.cycle.push_back({pw.states[0]->duplicate(), v.a, v.mf});
  run.cycle.push_back({pw.states[1]->duplicate(), v.b, bddfalse});
  // The cycle meets only f, while all conditions are f and g, so the lasso is not accepting.
  EXPECT_DEATH(delete run_to_automaton(&partial, &run),
               test::failed_assertion(
                 "emptiness.cc",
                 "seen_acc == a->all_acceptance_conditions()"));
}
