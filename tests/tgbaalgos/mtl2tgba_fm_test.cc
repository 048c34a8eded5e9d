/*
 * Tests mtl2tgba_fm on untimed and timed formulas. The translation registers events, acceptance
 * conditions, clock resets and clock constraints as BDD variables in a shared bdd_dict. A fixture
 * owns each result until the test ends. Helpers turn literals, acceptance sets and states into
 * comparable values, so the expectations can check state labels, edge order, acceptance on each
 * edge, the effect of each option, the role of unobservable and observable propositions, and where
 * timed operators reset or test their clocks. A last test checks agreement with formula semantics
 * on random lasso words.
 */
#include "tgbaalgos/mtl2tgba_fm.hh"

#include "ltlast/allnodes.hh"
#include "ltlvisit/apcollect.hh"
#include "ltlvisit/tostring.hh"
#include "tgba/bdddict.hh"
#include "support/lasso.hh"
#include "support/formula_reader.hh"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace vesk
{
  namespace
  {
    using test::formula_holder;
    using test::read;

    // Same fields as the untimed options plus observable and one_per_cube, in mtl2tgba_fm's
    // argument order.
    struct options
    {
      bool enumerate_letters = false;
      bool merge_equivalent_states = true;
      bool merge_by_label = true;
      bool fair_loop_approx = false;
      const ltl::proposition_set* unobservable = nullptr;
      int reduce = 1;
      const ltl::proposition_set* observable = nullptr;
      bool one_per_cube = false;
    };

    class translator_test : public ::testing::Test
    {
    protected:
      bdd_dict dict;
      std::vector<std::unique_ptr<tgba_explicit_formula>> automata;

      ~translator_test() override { automata.clear(); }

      tgba_explicit_formula*
      translate(const ltl::formula* f, const options& o = options())
      {
        // Each result stays owned by the vector for the rest of the test.
        automata.emplace_back(mtl2tgba_fm(
          f, &dict, o.enumerate_letters, o.merge_equivalent_states,
          o.merge_by_label, o.fair_loop_approx, o.unobservable, o.reduce,
          o.observable, o.one_per_cube));
        return automata.back().get();
      }

      tgba_explicit_formula*
      translate(const std::string& text, const options& o = options())
      {
        formula_holder f(read(text));
        return translate(f.get(), o);
      }

      bdd lit(const std::string& name) { return test::literal(dict, name); }

      // Gives the acceptance set of the promise text: the promise's own variable is conjoined
      // positively with negated_acceptance_conditions after that variable is quantified out of it.
      // With negations !b & !c, the promise b gives b & !c. The lookup throws invalid_argument
      // when dict has no acceptance variable for the text.
      bdd
      acc(const tgba* a, const std::string& text)
      {
        formula_holder f(read(text));
        auto i = dict.acc_map.find(f.get());
        if (i == dict.acc_map.end())
          throw std::invalid_argument(text + " has no acceptance variable");
        return bdd_ithvar(i->second)
          & bdd_exist(a->negated_acceptance_conditions(),
                      bdd_ithvar(i->second));
      }

      static std::vector<std::string>
      state_texts(const tgba* a, const test::automaton_walk& w)
      {
        std::vector<std::string> out;
        for (const state* s: w.states)
          out.push_back(a->state_to_string(s));
        return out;
      }
    };

    using strings = std::vector<std::string>;

    TEST_F(translator_test, true_and_false)
    {
      // true is one state looping on every letter; its loop's acceptance is bddfalse and equals
      // all_acceptance_conditions, so the automaton has no acceptance conditions.
      tgba_explicit_formula* t = translate("true");
      test::automaton_walk w = test::walk(t);
      EXPECT_EQ(state_texts(t, w), strings{"1"});
      ASSERT_EQ(w.edges.size(), 1u);
      EXPECT_EQ(w.edges[0].cond, bddtrue);
      EXPECT_EQ(w.edges[0].acc, bddfalse);
      EXPECT_EQ(w.edges[0].acc, t->all_acceptance_conditions());

      // false keeps its state, labelled 0, but has no edges.
      tgba_explicit_formula* f = translate("false");
      test::automaton_walk wf = test::walk(f);
      EXPECT_EQ(state_texts(f, wf), strings{"0"});
      EXPECT_TRUE(wf.edges.empty());
    }

    TEST_F(translator_test, until)
    {
      tgba_explicit_formula* a = translate("a U b");
      test::automaton_walk w = test::walk(a);
      ASSERT_EQ(state_texts(a, w), (strings{"a U b", "1"}));
      ASSERT_EQ(w.edges.size(), 3u);
      bdd all = a->all_acceptance_conditions();
      // b is the only promise, so the full set equals its own acceptance set.
      EXPECT_EQ(all, acc(a, "b"));
      // Transitions to true first, then the others.
      EXPECT_EQ(w.index_of(w.edges[0].dest), 1u);
      EXPECT_EQ(w.edges[0].cond, lit("b"));
      EXPECT_EQ(w.edges[0].acc, all);
      EXPECT_EQ(w.index_of(w.edges[1].dest), 0u);
      EXPECT_EQ(w.edges[1].cond, lit("a") & (!lit("b")));
      EXPECT_EQ(w.edges[1].acc, bddfalse);
      // The third edge takes every letter and carries every condition.
      EXPECT_EQ(w.edges[2].cond, bddtrue);
      EXPECT_EQ(w.edges[2].acc, all);
    }

    TEST_F(translator_test, acceptance_complement)
    {
      // Without reduction each eventuality keeps its own condition, two in all.
      tgba_explicit_formula* a = translate("F a & F b", {.reduce = 0});
      EXPECT_EQ(a->number_of_acceptance_conditions(), 2u);
      bdd all = a->all_acceptance_conditions();
      test::automaton_walk w = test::walk(a);
      std::size_t t = 0;
      for (const test::edge& e: w.edges)
        {
          std::string d = a->state_to_string(e.dest);
          if (d == "1")
            {
              ++t;
              // Every edge into true fulfils both promises.
              EXPECT_EQ(e.acc, all);
            }
          // Waiting for a leaves a's promise pending, not b's when b holds.
          if ((e.cond & lit("a")) == bddfalse
              && (e.cond & (!lit("b"))) == bddfalse)
            {
              // These edges force !a and b, so only b's acceptance set is attached.
              EXPECT_EQ(e.acc, acc(a, "b"));
            }
        }
      EXPECT_GT(t, 0u);
    }

    TEST_F(translator_test, merge_by_label)
    {
      options o;
      o.reduce = 0;
      // With merging, the successors a and b reached on the same letters become one state, a | b,
      // giving three states.
      tgba_explicit_formula* a = translate("X a | X b", o);
      EXPECT_EQ(state_texts(a, test::walk(a)),
                (strings{"Xa | Xb", "a | b", "1"}));
      // Without merging there are four states: Xa | Xb, a, b and 1. There are five edges: two from
      // the initial state, one from each of a and b into 1, and the loop of 1.
      o.merge_by_label = false;
      tgba_explicit_formula* b = translate("X a | X b", o);
      test::automaton_walk w = test::walk(b);
      EXPECT_EQ(w.states.size(), 4u);
      EXPECT_EQ(w.edges.size(), 2u + 2u + 1u);
    }

    TEST_F(translator_test, merge_equivalent_states)
    {
      options o;
      o.reduce = 0;
      o.merge_by_label = false;
      // G a and a & G a are equivalent: merged, they leave the initial state and one successor,
      // two states; kept apart, they make three.
      tgba_explicit_formula* a = translate("X G a | X (a & G a)", o);
      EXPECT_EQ(test::walk(a).states.size(), 2u);
      o.merge_equivalent_states = false;
      tgba_explicit_formula* b = translate("X G a | X (a & G a)", o);
      EXPECT_EQ(test::walk(b).states.size(), 3u);
    }

    TEST_F(translator_test, covered_destination_gets_nothing)
    {
      // On b the state goes to true; the other destination is only reached
      // on letters that true has taken already.
      options o;
      o.reduce = 0;
      o.merge_by_label = false;
      tgba_explicit_formula* a = translate("b | (b & X G c)", o);
      // The b & XGc branch adds no state, so Gc never appears.
      EXPECT_EQ(state_texts(a, test::walk(a)),
                (strings{"b | (b & XGc)", "1"}));
    }

    TEST_F(translator_test, letters_join_in_one_transition)
    {
      options o;
      o.reduce = 0;
      for (bool enumerate: {false, true})
        {
          o.enumerate_letters = enumerate;
          tgba_explicit_formula* a = translate("a | b", o);
          test::automaton_walk w = test::walk(a);
          // In both modes a | b goes to true on one edge, which is followed by true's loop.
          ASSERT_EQ(w.edges.size(), 2u) << enumerate;
          EXPECT_EQ(w.edges[0].cond, lit("a") | lit("b"));
        }
      // one_per_cube splits that edge into one edge per cube, a and b, and these overlap on a & b.
      o.one_per_cube = true;
      o.enumerate_letters = false;
      tgba_explicit_formula* a = translate("a | b", o);
      test::automaton_walk w = test::walk(a);
      ASSERT_EQ(w.edges.size(), 3u);
      EXPECT_EQ(w.edges[0].cond, lit("a"));
      EXPECT_EQ(w.edges[1].cond, lit("b"));
    }

    TEST_F(translator_test, unobservable_events)
    {
      formula_holder f(read("F a"));
      formula_holder u(read("u"));
      ltl::proposition_set unobs{static_cast<const ltl::atomic_prop*>(u.get())};
      std::unique_ptr<ltl::proposition_set> own(
        ltl::collect_atomic_props(f.get()));
      options o;
      o.unobservable = &unobs;
      o.observable = own.get();
      // With u unobservable and the formula's own proposition named observable, every condition
      // allows exactly one of a and u.
      tgba_explicit_formula* a = translate(f.get(), o);
      bdd only_a = lit("a") & (!lit("u"));
      bdd only_u = (!lit("a")) & lit("u");
      bdd all = a->all_acceptance_conditions();
      EXPECT_NE(all, bddfalse);
      test::automaton_walk w = test::walk(a);
      ASSERT_EQ(state_texts(a, w), (strings{"Fa", "1"}));
      ASSERT_EQ(w.edges.size(), 3u);
      // Taking a reaches true with every condition set.
      EXPECT_EQ(w.edges[0].cond, only_a);
      EXPECT_EQ(w.edges[0].acc, all);
      // The state loops on the unobservable event with its promise pending.
      EXPECT_EQ(w.index_of(w.edges[1].dest), 0u);
      EXPECT_EQ(w.edges[1].cond, only_u);
      EXPECT_EQ(w.edges[1].acc, bddfalse);
      // The third edge takes either one-event letter with every condition.
      EXPECT_EQ(w.edges[2].cond, only_a | only_u);
      EXPECT_EQ(w.edges[2].acc, all);
      // Both a and u end up registered.
      EXPECT_EQ(dict.var_set, lit("a") & lit("u"));

      // Naming the formula's own events as observable changes nothing.
      test::automaton_walk again = test::walk(translate(f.get(), o));
      o.observable = nullptr;
      test::automaton_walk plain = test::walk(translate(f.get(), o));
      ASSERT_EQ(again.edges.size(), plain.edges.size());
      for (std::size_t i = 0; i < plain.edges.size(); ++i)
        {
          EXPECT_EQ(again.edges[i].cond, plain.edges[i].cond);
          EXPECT_EQ(again.edges[i].acc, plain.edges[i].acc);
        }
    }

    // A state that translates like true stands for true, also on its
    // unobservable loop, whose key carries the pending promise of F b.
    TEST_F(translator_test, unobservable_loop_of_a_state_like_true)
    {
      formula_holder f(read("a | !a | F b"));
      formula_holder u(read("u"));
      ltl::proposition_set unobs{static_cast<const ltl::atomic_prop*>(u.get())};
      options o;
      o.reduce = 0;
      o.unobservable = &unobs;
      // Without reduction there are two states and two edges, and the initial state's only edge,
      // its u loop included, goes to true.
      tgba_explicit_formula* a = translate(f.get(), o);
      test::automaton_walk w = test::walk(a);
      ASSERT_EQ(w.states.size(), 2u);
      ASSERT_EQ(w.edges.size(), 2u);
      EXPECT_EQ(a->state_to_string(w.edges[0].dest), "1");
      // Exactly one of a, b and u holds on each letter.
      bdd one_event = (lit("a") & (!lit("b")) & (!lit("u")))
        | ((!lit("a")) & lit("b") & (!lit("u")))
        | ((!lit("a")) & (!lit("b")) & lit("u"));
      EXPECT_EQ(w.edges[0].cond, one_event);
      EXPECT_EQ(w.edges[0].acc, a->all_acceptance_conditions());
    }

    TEST_F(translator_test, event_both_observable_and_unobservable)
    {
      formula_holder f(read("G (a | b)"));
      formula_holder u(read("a"));
      ltl::proposition_set unobs{static_cast<const ltl::atomic_prop*>(u.get())};
      options o;
      o.unobservable = &unobs;
      // a is both in the formula and unobservable.
      tgba_explicit_formula* t = translate(f.get(), o);
      test::automaton_walk w = test::walk(t);
      ASSERT_FALSE(w.edges.empty());
      // No edge is taken on a letter where a holds.
      for (const test::edge& e: w.edges)
        EXPECT_EQ(e.cond & lit("a"), bddfalse);
    }

    TEST_F(translator_test, upper_bound_until_resets_on_entry_only)
    {
      formula_holder f(test::timed(ltl::tbinop::TU_LEQ, "x<=5", "a", "b"));
      tgba_explicit_formula* t = translate(f.get());
      // The timed until has a reset formula and a constraint formula for its clock, and both are
      // looked up as variables in dict.
      auto* tb = static_cast<ltl::tbinop*>(f.get());
      formula_holder reset(tb->reset_formula());
      bdd r = bdd_ithvar(test::var_of(dict, reset.get()));
      formula_holder c(tb->constraint_formula());
      bdd cc = bdd_ithvar(test::var_of(dict, c.get()));
      test::automaton_walk w = test::walk(t);
      ASSERT_EQ(w.states.size(), 3u);
      int entries = 0;
      int continuations = 0;
      // Only edges into the third walked state are checked, and edges labelled by every letter are
      // skipped. The edge from the first walked state must set the reset variable, and the other
      // edge must test the constraint; both also require a & !b.
      for (const test::edge& e: w.edges)
        {
          std::size_t s = w.index_of(e.source);
          std::size_t d = w.index_of(e.dest);
          if (d != 2 || e.cond == bddtrue)
            continue;
          if (s == 0)
            {
              ++entries;
              EXPECT_EQ(e.cond, lit("a") & (!lit("b")) & r);
            }
          else
            {
              ++continuations;
              EXPECT_EQ(e.cond, lit("a") & (!lit("b")) & cc);
            }
        }
      EXPECT_EQ(entries, 1);
      EXPECT_EQ(continuations, 1);
      // The constraint's variable is the only clock constraint registered, and a single clock, x0,
      // is recorded.
      EXPECT_EQ(dict.cc_var_set, cc);
      EXPECT_EQ(dict.set_of_clocks, (std::set<std::string>{"x0"}));
    }

    // A timed release with a lower bound: entering its pending branch
    // resets the clock, running on it does not.
    TEST_F(translator_test, lower_bound_release_resets_on_entry_only)
    {
      formula_holder f(test::timed(ltl::tbinop::TR_GEQ, "x>=2", "a", "b"));
      // Without merging, running on is a loop of its own.
      options o;
      o.merge_by_label = false;
      tgba_explicit_formula* t = translate(f.get(), o);
      auto* tb = static_cast<ltl::tbinop*>(f.get());
      formula_holder reset(tb->reset_formula());
      int r = test::var_of(dict, reset.get());
      ASSERT_GE(r, 0);
      // Text of the pending branch: the constraint does not hold yet, and the timed release
      // continues through a timed next.
      formula_holder running(ltl::multop::intern(
        ltl::multop::And,
        ltl::unop::intern(ltl::unop::Not, tb->constraint_formula()),
        ltl::timed_next::intern(f.get()->share())));
      std::string text = ltl::formula_text(running.get());
      test::automaton_walk w = test::walk(t);
      int entries = 0;
      int loops = 0;
      for (const test::edge& e: w.edges)
        {
          if (t->state_to_string(e.dest) != text)
            continue;
          // resets holds when no letter of the condition leaves the reset variable false; mentions
          // holds when that variable is in the condition's support.
          bool resets = (e.cond & bdd_nithvar(r)) == bddfalse;
          bool mentions = (bdd_support(e.cond) & bdd_ithvar(r))
            == bdd_support(e.cond);
          if (e.source == w.states[0])
            {
              ++entries;
              EXPECT_TRUE(resets);
            }
          else if (t->state_to_string(e.source) == text)
            {
              ++loops;
              // The loop neither sets nor clears the reset variable.
              EXPECT_FALSE(mentions);
            }
        }
      // There is exactly one entry edge and exactly one loop.
      EXPECT_EQ(entries, 1);
      EXPECT_EQ(loops, 1);
    }

    // The writers print every variable of var_set, also when no transition
    // uses it: the automaton keeps it registered.
    TEST_F(translator_test, unused_event_stays_registered)
    {
      // A contradiction has no edges, yet a is still registered.
      tgba_explicit_formula* a = translate("a & !a", {.reduce = 0});
      EXPECT_TRUE(test::walk(a).edges.empty());
      ASSERT_NE(dict.var_set, bddtrue);
      // bdd_var gives the top variable of var_set, and that variable maps back to a.
      int v = bdd_var(dict.var_set);
      auto i = dict.var_formula_map.find(v);
      ASSERT_NE(i, dict.var_formula_map.end());
      EXPECT_EQ(ltl::formula_text(i->second), "a");
      automata.clear();
      // Clearing the automata drops the mapping, so the registration lasts only as long as the
      // automaton.
      EXPECT_EQ(dict.var_formula_map.count(v), 0u);
    }

    // The automaton accepts a word exactly when the formula holds on it.
    TEST_F(translator_test, untimed_semantics_on_random_words)
    {
      std::mt19937 gen(20261214);
      const std::vector<std::string> props{"a", "b", "c"};
      struct variant
      {
        const char* name;
        options o;
      };
      // Each variant changes one option, or one pair of options, from the defaults.
      std::vector<variant> variants{
        {"default", {}},
        {"unreduced", {.reduce = 0}},
        {"letters", {.enumerate_letters = true}},
        {"no merge", {.merge_equivalent_states = false,
                      .merge_by_label = false}},
        {"cubes", {.one_per_cube = true}},
      };
      // An empty string means every variant accepted a word exactly when the formula held on it.
      EXPECT_EQ(test::variants_disagreeing_on_random_words(
                  gen, props, variants, 60,
                  [this](ltl::formula* f, const variant& v) {
                    return translate(f, v.o);
                  },
                  [this] { automata.clear(); }),
                "");
    }
  }
}
