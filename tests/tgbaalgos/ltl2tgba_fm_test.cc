/*
 * Tests ltl2tgba_fm, the untimed translation of a formula into an explicit automaton, through a
 * fixture that keeps every result alive in a vector until the test ends or the vector is cleared.
 * The expectations compare transitions rendered as text, check what the translation leaves in the
 * shared bdd_dict, check how unobservable propositions restrict conditions, confirm that timed
 * operators abort on an assertion, and compare acceptance of random lasso words with the truth of
 * the formula.
 */
#include "tgbaalgos/ltl2tgba_fm.hh"

#include "ltlast/allnodes.hh"
#include "ltlvisit/apcollect.hh"
#include "ltlvisit/tostring.hh"
#include "support/death.hh"
#include "support/formula_reader.hh"
#include "support/lasso.hh"
#include "tgba/bdddict.hh"
#include "tgba/bddprint.hh"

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
    using strings = std::vector<std::string>;

    // Mirrors ltl2tgba_fm's trailing arguments in call order, with their defaults, so a test can
    // set single fields by designated initializer.
    struct options
    {
      bool enumerate_letters = false;
      bool merge_equivalent_states = true;
      bool merge_by_label = true;
      bool fair_loop_approx = false;
      const ltl::proposition_set* unobservable = nullptr;
      int reduce = 1;
    };

    // The settings of the two callers: the containment test and the
    // determinization test.
    constexpr options containment{true, true, false, false, nullptr, 0};
    // Differs from containment only in enumerate_letters; both turn off merging by label and
    // reduction.
    constexpr options determinization{false, true, false, false, nullptr, 0};

    class untimed_translator_test : public ::testing::Test
    {
    protected:
      bdd_dict dict;
      std::vector<std::unique_ptr<tgba_explicit_formula>> automata;

      // Frees the automata while dict, in which they hold variables, is still alive.
      ~untimed_translator_test() override { automata.clear(); }

      tgba_explicit_formula*
      translate(const ltl::formula* f, const options& o = options())
      {
        // The vector owns the result, so the returned pointer stays valid until automata is
        // cleared.
        automata.emplace_back(ltl2tgba_fm(
          f, &dict, o.enumerate_letters, o.merge_equivalent_states,
          o.merge_by_label, o.fair_loop_approx, o.unobservable, o.reduce));
        return automata.back().get();
      }

      tgba_explicit_formula*
      translate(const std::string& text, const options& o = options())
      {
        formula_holder f(read(text));
        return translate(f.get(), o);
      }

      // "source -> dest: condition acceptance" for every transition.
      strings
      transitions(const tgba* a)
      {
        // Lines follow the walk's edge order; an edge with no acceptance ends in a space, as in "1
        // -> 1: 1 ".
        test::automaton_walk w = test::walk(a);
        strings res;
        for (const test::edge& e: w.edges)
          res.push_back(a->state_to_string(e.source) + " -> "
                        + a->state_to_string(e.dest) + ": "
                        + format_bdd_as_formula(&dict, e.cond) + " "
                        + format_bdd_acc_set(&dict, e.acc));
        return res;
      }
    };

    TEST_F(untimed_translator_test, constants_and_one_eventuality)
    {
      EXPECT_EQ(transitions(translate("true", containment)),
                strings{"1 -> 1: 1 "});
      // false gives a single state with no transitions.
      tgba_explicit_formula* f = translate("false", containment);
      EXPECT_EQ(transitions(f), strings{});
      EXPECT_EQ(f->state_count(), 1u);
      // Only the edge taken on a and the loop of the true state carry Acc[a], so a run that waits
      // on !a forever is rejected.
      tgba_explicit_formula* fa = translate("F a", containment);
      EXPECT_EQ(transitions(fa), (strings{"Fa -> 1: a {Acc[a]}",
                                          "Fa -> Fa: !a ",
                                          "1 -> 1: 1 {Acc[a]}"}));
      EXPECT_EQ(fa->number_of_acceptance_conditions(), 1u);
    }

    // The translation registers nothing in the timed writers' registries,
    // and the automaton keeps only the variables of its conditions.
    TEST_F(untimed_translator_test, leaves_the_timed_registries_alone)
    {
      // The test claims p for itself and sets var_set to just p's variable, then takes snapshots
      // of the three registries that the translations must leave unchanged.
      dict.var_set = bddtrue;
      formula_holder p(read("p"));
      int pv = dict.claim_proposition_var(p.get(), this);
      dict.var_set = bdd_ithvar(pv);
      dict.set_of_clocks.insert("x0");
      bdd var_set = dict.var_set;
      bdd cc_var_set = dict.cc_var_set;
      tgba_explicit_formula* a = translate("G (a U b)");
      // A contradiction gives no transitions and, unlike G (a U b), holds no variable for a.
      tgba_explicit_formula* none = translate("a & !a", {.reduce = 0});
      EXPECT_EQ(dict.var_set, var_set);
      EXPECT_EQ(dict.cc_var_set, cc_var_set);
      EXPECT_EQ(dict.set_of_clocks, std::set<std::string>{"x0"});
      formula_holder fa(read("a"));
      EXPECT_TRUE(dict.holds_proposition_var(fa.get(), a));
      EXPECT_FALSE(dict.holds_proposition_var(fa.get(), none));
      EXPECT_TRUE(transitions(none).empty());
      // Drops the claim made on p for the fixture object.
      dict.release_all_vars_of(this);
    }

    TEST_F(untimed_translator_test, unobservable_events)
    {
      formula_holder u(read("u"));
      ltl::proposition_set unobs{dynamic_cast<ltl::atomic_prop*>(u.get())};
      tgba_explicit_formula* ga = translate("G a", {.unobservable = &unobs});
      test::automaton_walk w1 = test::walk(ga);
      ASSERT_EQ(w1.edges.size(), 1u);
      EXPECT_EQ(ga->state_to_string(w1.edges[0].dest), "Ga");
      bdd a = test::literal(dict, "a");
      bdd uv = test::literal(dict, "u");
      // With u unobservable, the single edge leads to Ga on letters where exactly one of a and u
      // holds: a alone, or u alone as the unobservable loop.
      EXPECT_EQ(w1.edges[0].cond, (a & !uv) | ((!a) & uv));
      formula_holder pa(read("a"));
      ltl::proposition_set hidden{dynamic_cast<ltl::atomic_prop*>(pa.get())};
      tgba_explicit_formula* t =
        translate("G (a | b) | F a", {.unobservable = &hidden});
      test::automaton_walk w = test::walk(t);
      EXPECT_FALSE(w.edges.empty());
      // When a itself is hidden, no condition allows a.
      for (const test::edge& e: w.edges)
        EXPECT_EQ(e.cond & a, bddfalse);
    }

    // A state whose translation is true reaches true under two promise
    // sets (its unobservable loop keeps every promise pending): the two
    // conditions make one transition, and every one-hot word is accepted.
    TEST_F(untimed_translator_test, valid_formula_with_unobservable_events)
    {
      formula_holder u(read("u"));
      ltl::proposition_set unobs{dynamic_cast<ltl::atomic_prop*>(u.get())};
      // A fixed seed makes any failure replay the same words.
      std::mt19937 gen(13);
      const strings props{"a", "b", "u"};
      for (int reduce: {0, 1})
        {
          tgba_explicit_formula* t =
            translate("a | !a | F b", {.unobservable = &unobs,
                                       .reduce = reduce});
          for (int k = 0; k < 20; ++k)
            {
              test::lasso_word w = test::random_word(gen, props);
              for (auto& letter: w.letters)
                {
                  // Each letter gets exactly one true proposition; for example, one = 2 makes u
                  // alone true.
                  int one = gen() % 3;
                  for (int i = 0; i < 3; ++i)
                    letter[props[i]] = i == one;
                }
              EXPECT_TRUE(test::accepts(t, w)) << reduce;
            }
        }
    }

    TEST(untimed_translator_death, refuses_timed_nodes)
    {
      bdd_dict dict;
      // Each node below puts one timed construct inside an untimed one: a timed until, a timed
      // next, a clock constraint, a clock reset or Finish.
      formula_holder until(test::timed(ltl::tbinop::TU_LEQ, "x<=5", "a", "b"));
      formula_holder later(test::timed(ltl::tbinop::TR_GEQ, "y>=2", "a", "b"));
      auto* clocked = dynamic_cast<ltl::tbinop*>(until.get());
      int clock = clocked->allocate_clock();
      std::vector<ltl::formula*> timed_nodes{
        ltl::multop::intern(ltl::multop::Or, read("a"), until.get()->share()),
        ltl::unop::intern(ltl::unop::G,
                          ltl::timed_next::intern(later.get()->share())),
        ltl::binop::intern(ltl::binop::U, read("a"),
                           clocked->constraint_formula()),
        ltl::unop::intern(ltl::unop::X, ltl::clock_reset::intern(clock)),
        ltl::unop::intern(ltl::unop::F,
                          ltl::unop::intern(ltl::unop::Finish, read("a"))),
      };
      for (ltl::formula* f: timed_nodes)
        {
          // Each translation must die on the assertion that rejects unsupported operators, and the
          // message names the formula.
          EXPECT_DEATH(delete ltl2tgba_fm(f, &dict),
                       test::failed_assertion(
                         "ltl2tgba_fm.cc",
                         "ltl2tgba_fm_translates(f) && \"unsupported "
                         "operator\""))
            << ltl::formula_text(f);
          // The death happens in a child process, so the parent still owns f and releases it here.
          f->release();
        }
    }

    // The automaton accepts a lasso word exactly when the formula holds on
    // it, in both callers' settings and with the defaults.
    TEST_F(untimed_translator_test, semantics_on_random_words)
    {
      // A fixed seed keeps the random formulas and words the same on every run.
      std::mt19937 gen(4104);
      const strings props{"a", "b", "c"};
      struct variant
      {
        const char* name;
        options o;
      };
      std::vector<variant> variants{
        {"containment", containment},
        {"determinization", determinization},
        {"default", {}},
        {"letters and labels", {.enumerate_letters = true, .reduce = 0}},
      };
      // The helper returns a text of the disagreements it found, so an empty string means every
      // variant agreed with the formula; the second lambda lets it free the automata built so far.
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
