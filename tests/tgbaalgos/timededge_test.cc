/*
 * Tests timed_edge_rule and the two clock text helpers. Each test declares events, clock
 * constraints and resets through a timed_vocabulary that shares the fixture's bdd_dict. It then
 * either expands one condition as a transition from state 1 to state 2, or completes state 3 with
 * sink edges, and compares the edges printed as text in the order the rule emits them. The death
 * tests check the assertions in timededge.cc that reject variables the dictionary cannot name and
 * conditions that are not of the accepted shape.
 */
#include "tgbaalgos/timededge.hh"

#include "support/death.hh"
#include "tgba/bdddict.hh"
#include "tgba/tgbaexplicit.hh"
#include "support/timed_vocabulary.hh"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vesk
{
  namespace
  {
    using ltl::tbinop;

    // "a 1->2 [x0<=5] {x0=0}" with a trailing "~" for an uncontrollable
    // edge; sink edges show target 0 and no reset.
    std::string
    edge_text(const timed_edge& e)
    {
      std::string s = e.event + " " + std::to_string(e.source) + "->"
        + std::to_string(e.target) + " [" + e.guard + "]";
      if (e.target != 0)
        s += " {" + e.reset + "}";
      if (!e.controllable)
        s += " ~";
      return s;
    }

    std::vector<std::string>
    texts(const std::vector<timed_edge>& edges)
    {
      std::vector<std::string> res;
      for (const timed_edge& e : edges)
        res.push_back(edge_text(e));
      return res;
    }

    // Every bdd in a test and every rule built here must use the fixture's single dict, because
    // vocab registers its variables there.
    class timed_edge_test : public ::testing::Test
    {
    protected:
      // A fresh rule expands cond as a transition from state 1 to state 2. ctrl maps event names
      // to controllability; the controllability test shows that an event missing from the map
      // comes out controllable.
      std::vector<std::string>
      expand(const bdd& cond,
             const std::map<std::string, bool>& ctrl = {}) const
      {
        timed_edge_rule rule(&dict, ctrl);
        std::vector<timed_edge> out;
        rule.expand_transition(1, 2, cond, out);
        return texts(out);
      }

      // The sink edges of a state whose outgoing transitions carry conds.
      std::vector<std::string>
      complete(const std::vector<bdd>& conds, bool* needed = nullptr,
               const std::map<std::string, bool>& ctrl = {})
      {
        auto aut = std::make_unique<tgba_explicit_string>(&dict);
        auto* s = aut->intern_state("s");
        for (const bdd& c : conds)
          aut->conjoin_condition(aut->append_transition(s, s), c);
        // The successor iterator is owned here and is destroyed after completion, so the rule only
        // uses it during complete_state.
        std::unique_ptr<tgba_succ_iterator> si(aut->successors(s));
        timed_edge_rule rule(&dict, ctrl);
        std::vector<timed_edge> out;
        // The result says whether any sink edge was needed. Every sink edge leaves state 3 for
        // target 0.
        bool n = rule.complete_state(3, si.get(), out);
        if (needed)
          *needed = n;
        return texts(out);
      }

      bdd_dict dict;
      // Declared after dict, so dict exists when vocab is built from it and outlives it on
      // destruction.
      test::timed_vocabulary vocab{dict};
    };

    TEST_F(timed_edge_test, guard_and_reset_texts)
    {
      bdd a = vocab.event("a");
      auto [c1, x] = vocab.constraint(tbinop::TU_LEQ, "x<=5");
      auto [c2, y] = vocab.constraint(tbinop::TU_GEQ, "y>=2");
      bdd rx = vocab.reset(x);
      bdd ry = vocab.reset(y);
      (void)a;
      struct row
      {
        bdd b;
        const char* guard;
      };
      // A negated constraint prints as the complementary comparison: !c1 gives x0>5 and !c2 gives
      // y0<2. Conjuncts are joined with " && ".
      for (const row& r : {row{bddfalse, "0"}, row{bddtrue, "1"},
                           row{c1 & !c2, "x0<=5 && y0<2"},
                           row{(!c1) & c2, "x0>5 && y0>=2"},
                           row{!c1, "x0>5"}})
        EXPECT_EQ(clock_guard_text(r.b, &dict), r.guard);
      EXPECT_EQ(clock_reset_text(bddfalse, &dict), "0");
      EXPECT_EQ(clock_reset_text(bddtrue, &dict), "1");
      // Several resets are joined with " , "; bddfalse and bddtrue print as "0" and "1", as for
      // guards.
      EXPECT_EQ(clock_reset_text(rx & ry, &dict), "x0=0 , y0=0");
    }

    TEST_F(timed_edge_test, no_event_gives_no_edge)
    {
      auto [c, x] = vocab.constraint(tbinop::TU_LEQ, "x<=5");
      // Declaring a constraint leaves dict.var_set at bddtrue, the empty variable set, so no event
      // exists for the rule to emit an edge for.
      ASSERT_EQ(dict.var_set, bddtrue);
      EXPECT_TRUE(expand(bddtrue).empty());
      EXPECT_TRUE(expand(c & vocab.reset(x)).empty());
      bool needed = true;
      EXPECT_TRUE(complete({}, &needed).empty());
      EXPECT_FALSE(needed);
    }

    TEST_F(timed_edge_test, one_edge_per_allowed_event)
    {
      bdd a = vocab.event("a");
      bdd b = vocab.event("b");
      auto [c, x] = vocab.constraint(tbinop::TU_LEQ, "x<=5");
      bdd r = vocab.reset(x);
      // With no reset in the condition, the reset text is "1", and events come out in declaration
      // order, a before b.
      EXPECT_EQ(expand(bddtrue),
                (std::vector<std::string>{"a 1->2 [1] {1}", "b 1->2 [1] {1}"}));
      EXPECT_TRUE(expand((!a) & (!b)).empty());
      // The condition does not forbid b, so b gets the same edge as a.
      EXPECT_EQ(expand(a & c & r),
                (std::vector<std::string>{"a 1->2 [x0<=5] {x0=0}",
                                          "b 1->2 [x0<=5] {x0=0}"}));
      EXPECT_EQ(expand(a & !b & c & r),
                (std::vector<std::string>{"a 1->2 [x0<=5] {x0=0}"}));
      // Both events at once: one edge each.
      EXPECT_EQ(expand(a & b),
                (std::vector<std::string>{"a 1->2 [1] {1}", "b 1->2 [1] {1}"}));
    }

    // c1 | c2 is split into its three satisfying minterms over the two constraints, with x0>5 &&
    // y0<2 left out. They are listed in the order the BDD package enumerates them, so the expected
    // order depends on the variable order.
    TEST_F(timed_edge_test, guard_minterms_in_package_order)
    {
      vocab.event("a");
      auto [c1, x] = vocab.constraint(tbinop::TU_LEQ, "x<=5");
      auto [c2, y] = vocab.constraint(tbinop::TU_GEQ, "y>=2");
      (void)x;
      (void)y;
      EXPECT_EQ(expand(c1 | c2),
                (std::vector<std::string>{"a 1->2 [x0>5 && y0>=2] {1}",
                                          "a 1->2 [x0<=5 && y0>=2] {1}",
                                          "a 1->2 [x0<=5 && y0<2] {1}"}));
    }

    // The degeneralization proxy joins transitions to one destination by
    // disjunction: a b-transition resetting y0 and one guarded by x0<=5
    // without reset become one condition.  Its edges are those of the two
    // transitions, never a reset text with a guard inside.
    TEST_F(timed_edge_test, joined_transitions_keep_their_resets)
    {
      bdd a = vocab.event("a");
      bdd b = vocab.event("b");
      auto [c, x] = vocab.constraint(tbinop::TU_LEQ, "x<=5");
      bdd rx = vocab.reset(x);
      auto [d, y] = vocab.constraint(tbinop::TU_GEQ, "y>=2");
      bdd ry = vocab.reset(y);
      (void)d;
      bdd reset_y = b & !a & ry;
      bdd guarded = b & !a & c;
      // The joined condition is split back into its parts. The guarded part has no reset, so it
      // gets {1}. The part resetting y0 does not mention x0<=5, so its guard is [1].
      EXPECT_EQ(expand(reset_y | guarded),
                (std::vector<std::string>{"b 1->2 [x0<=5] {1}",
                                          "b 1->2 [1] {y0=0}"}));
      // Joined with a transition whose resets are the same for every
      // guard, a's edges come out as before.
      EXPECT_EQ(expand(reset_y | guarded | (a & !b & c & rx)),
                (std::vector<std::string>{"a 1->2 [x0<=5] {x0=0}",
                                          "b 1->2 [x0<=5] {1}",
                                          "b 1->2 [1] {y0=0}"}));
      // Resets in both: one edge per joined transition.
      EXPECT_EQ(expand((b & !a & !c & rx) | (b & !a & ry)),
                (std::vector<std::string>{"b 1->2 [x0>5] {x0=0}",
                                          "b 1->2 [1] {y0=0}"}));
    }

    TEST_F(timed_edge_test, sink_completion)
    {
      bdd a = vocab.event("a");
      bdd b = vocab.event("b");
      auto [c, x] = vocab.constraint(tbinop::TU_LEQ, "x<=5");
      bdd r = vocab.reset(x);
      bool needed = false;
      // a & c & r does not mention b, so b is allowed under x0<=5 as well. That leaves x0>5
      // uncovered for both events, and each gets a sink edge with that guard.
      EXPECT_EQ(complete({a & c & r}, &needed),
                (std::vector<std::string>{"a 3->0 [x0>5]", "b 3->0 [x0>5]"}));
      EXPECT_TRUE(needed);
      EXPECT_EQ(complete({}, &needed),
                (std::vector<std::string>{"a 3->0 [1]", "b 3->0 [1]"}));
      EXPECT_EQ(complete({(!a) & (!b)}),
                (std::vector<std::string>{"a 3->0 [1]", "b 3->0 [1]"}));
      // Two transitions that together cover every valuation of a.
      EXPECT_EQ(complete({a & !b & c & r, b & !a}),
                (std::vector<std::string>{"a 3->0 [x0>5]"}));
      // a & c and a & !c together cover a under every guard, and b covers b, so no sink edge is
      // produced and needed comes back false.
      EXPECT_TRUE(complete({a & c, a & !c, b}, &needed).empty());
      EXPECT_FALSE(needed);
    }

    TEST_F(timed_edge_test, controllability)
    {
      bdd a = vocab.event("a");
      bdd b = vocab.event("b");
      (void)a;
      (void)b;
      // Only a is marked uncontrollable and shows " ~". zz names no declared event and has no
      // effect on the output.
      std::map<std::string, bool> ctrl{{"a", false}, {"zz", false}};
      EXPECT_EQ(expand(bddtrue, ctrl),
                (std::vector<std::string>{"a 1->2 [1] {1} ~",
                                          "b 1->2 [1] {1}"}));
      EXPECT_EQ(complete({}, nullptr, ctrl),
                (std::vector<std::string>{"a 3->0 [1] ~", "b 3->0 [1]"}));
      ctrl["a"] = true;
      EXPECT_EQ(expand(bddtrue, ctrl),
                (std::vector<std::string>{"a 1->2 [1] {1}", "b 1->2 [1] {1}"}));
    }

    // An event name containing a space is printed in quotes, the same way the dictionary prints
    // it.
    TEST_F(timed_edge_test, quoted_event_text_is_the_printed_name)
    {
      vocab.event("a b");
      EXPECT_EQ(expand(bddtrue),
                (std::vector<std::string>{"\"a b\" 1->2 [1] {1}"}));
    }

    using timed_edge_death_test = timed_edge_test;

    TEST_F(timed_edge_death_test, contract_violations)
    {
      auto [c1, x] = vocab.constraint(tbinop::TU_LEQ, "x<=5");
      auto [c2, y] = vocab.constraint(tbinop::TU_GEQ, "y>=2");
      bdd r = vocab.reset(x);
      (void)y;
      // The anonymous variable has no entry in var_formula_map, so both helpers stop on that
      // lookup.
      int anon = dict.claim_anonymous_vars(1, &vocab);
      EXPECT_DEATH(clock_guard_text(bdd_ithvar(anon), &dict),
                   test::failed_assertion("timededge.cc",
                                          "isi != d->var_formula_map.end()"));
      EXPECT_DEATH(clock_reset_text(bdd_ithvar(anon), &dict),
                   test::failed_assertion("timededge.cc",
                                          "isi != d->var_formula_map.end()"));
      // c1 | c2 is not a single conjunction, and !r negates a reset. Both trip the assertion that
      // the low branch is false.
      EXPECT_DEATH(clock_guard_text(c1 | c2, &dict),
                   test::failed_assertion("timededge.cc",
                                          "bdd_low(b) == bddfalse"));
      EXPECT_DEATH(clock_reset_text(!r, &dict),
                   test::failed_assertion("timededge.cc",
                                          "bdd_low(b) == bddfalse"));
    }
  }
}
