#include "tgbaalgos/mtl2dtgba_fm.hh"

#include "ltlast/allnodes.hh"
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

    const std::string exact_sentence =
      "\n The output automaton in the file `dot_output.gv' is an exact "
      "deterministic timed automaton for the input formula! Thank you!\n";
    const std::string inexact_sentence =
      "\n The output automaton is in the file `dot_output.gv'. Thank you!\n";

    class determinizing_test : public ::testing::Test
    {
    protected:
      bdd_dict dict;
      std::vector<std::unique_ptr<tgba_explicit_formula>> automata;
      std::string sentence;

      ~determinizing_test() override { automata.clear(); }

      tgba_explicit_formula*
      translate(const ltl::formula* f, bool under, int reduce = 1,
                bool merge = true)
      {
        ::testing::internal::CaptureStdout();
        automata.emplace_back(mtl2dtgba_fm(f, &dict, under, merge, merge,
                                           false, nullptr, reduce, nullptr,
                                           false));
        sentence = ::testing::internal::GetCapturedStdout();
        return automata.back().get();
      }

      tgba_explicit_formula*
      translate(const std::string& text, bool under, int reduce = 1)
      {
        formula_holder f(read(text));
        return translate(f.get(), under, reduce);
      }

      bdd lit(const std::string& name) { return test::literal(dict, name); }
    };

    TEST_F(determinizing_test, single_alternatives_are_exact)
    {
      for (bool under: {true, false})
        {
          tgba_explicit_formula* a = translate("a U b", under);
          EXPECT_EQ(sentence, exact_sentence) << under;
          test::automaton_walk w = test::walk(a);
          EXPECT_EQ(w.states.size(), 2u);
        }
    }

    TEST_F(determinizing_test, alternatives_differing_in_successor_only)
    {
      for (bool under: {true, false})
        {
          tgba_explicit_formula* a = translate("X a | X b", under, 0);
          EXPECT_EQ(sentence, exact_sentence) << under;
          test::automaton_walk w = test::walk(a);
          ASSERT_GE(w.states.size(), 2u);
          EXPECT_EQ(a->state_to_string(w.states[1]), "a | b");
          // One letter, one successor.
          EXPECT_EQ(w.edges[0].cond, bddtrue);
          EXPECT_EQ(w.edges[0].dest, w.states[1]);
        }
    }

    TEST_F(determinizing_test, different_promises_are_inexact)
    {
      // On !a & !b both eventualities may stay pending, with different
      // promises.
      tgba_explicit_formula* under = translate("F a | F b", true, 0);
      EXPECT_EQ(sentence, inexact_sentence);
      EXPECT_EQ(under->number_of_acceptance_conditions(), 2u);
      test::automaton_walk wu = test::walk(under);
      bool found = false;
      for (const test::edge& e: wu.edges)
        if (e.cond == ((!lit("a")) & (!lit("b"))) && e.source == wu.states[0])
          {
            found = true;
            // Both promises on the label: no condition after the complement.
            EXPECT_EQ(e.acc, bddfalse);
          }
      EXPECT_TRUE(found);

      tgba_explicit_formula* over = translate("F a | F b", false, 0);
      EXPECT_EQ(sentence, inexact_sentence);
      // No promise is common to both alternatives: none is ever attached.
      EXPECT_EQ(over->number_of_acceptance_conditions(), 0u);
    }

    TEST_F(determinizing_test, letters_are_enumerated_one_transition_each)
    {
      tgba_explicit_formula* a = translate("G (a | X b)", true, 0);
      test::automaton_walk w = test::walk(a);
      for (const state* s: w.states)
        {
          std::vector<bdd> conds;
          for (const test::edge& e: w.edges)
            if (e.source == s)
              conds.push_back(e.cond);
          for (std::size_t i = 0; i < conds.size(); ++i)
            for (std::size_t j = i + 1; j < conds.size(); ++j)
              EXPECT_EQ(conds[i] & conds[j], bddfalse)
                << a->state_to_string(s);
        }
    }

    TEST_F(determinizing_test, ignored_arguments_change_nothing)
    {
      formula_holder f(read("X G a | X (a & G a)"));
      tgba_explicit_formula* a = translate(f.get(), true, 0, true);
      tgba_explicit_formula* b = translate(f.get(), true, 0, false);
      EXPECT_EQ(test::walk(a).states.size(), 2u);
      EXPECT_EQ(test::walk(b).states.size(), 2u);
    }

    // On b, "false R[<=3] b" resets its clock and runs on it, while
    // "X p" leaves it alone: the union keeps the reset, which p does not
    // care about (exact), while the intersection drops a reset that the
    // timed successor needs (inexact).
    TEST_F(determinizing_test, reset_disagreement)
    {
      formula_holder f(ltl::multop::intern(
        ltl::multop::Or,
        test::timed(ltl::tbinop::TR_LEQ, "x<=3", "false", "b"), read("X p")));
      translate(f.get(), true, 0);
      EXPECT_EQ(sentence, exact_sentence);
      translate(f.get(), false, 0);
      EXPECT_EQ(sentence, inexact_sentence);
    }

    // "X p" has no clock, "X T" (the timed release still running) has one
    // that the other alternative resets: the union resets it for both.
    TEST_F(determinizing_test, union_resets_a_running_clock)
    {
      formula_holder r(test::timed(ltl::tbinop::TR_LEQ, "x<=3", "false",
                                   "b"));
      formula_holder t(ltl::timed_next::intern(r.get()->share()));
      formula_holder f(ltl::multop::intern(
        ltl::multop::Or, r.get()->share(),
        ltl::unop::intern(ltl::unop::X, t.get()->share())));
      translate(f.get(), true, 0);
      EXPECT_EQ(sentence, inexact_sentence);
      translate(f.get(), false, 0);
      EXPECT_EQ(sentence, inexact_sentence);
    }

    // On !a the union keeps the promise of F a on a letter that goes
    // to true: true is then reached under two keys, which must not stop
    // the translation.  Its transition takes every letter.
    TEST_F(determinizing_test, union_reaching_true_under_a_promise)
    {
      tgba_explicit_formula* a = translate("F a | X true", true, 0);
      test::automaton_walk w = test::walk(a);
      ASSERT_FALSE(w.edges.empty());
      EXPECT_EQ(a->state_to_string(w.edges[0].dest), "1");
      EXPECT_EQ(w.edges[0].cond, bddtrue);
      EXPECT_EQ(w.edges[0].acc, a->all_acceptance_conditions());
    }

    // When the translator calls its result exact, the automaton accepts a
    // word exactly when the formula holds on it.
    TEST_F(determinizing_test, exact_results_on_random_words)
    {
      std::mt19937 gen(4103);
      const std::vector<std::string> props{"a", "b", "c"};
      int exact = 0;
      for (int round = 0; round < 40; ++round)
        {
          formula_holder f(test::random_formula(gen, 4, props));
          for (bool under: {true, false})
            {
              tgba_explicit_formula* a = translate(f.get(), under);
              if (sentence != exact_sentence)
                continue;
              ++exact;
              for (int k = 0; k < 12; ++k)
                {
                  test::lasso_word w = test::random_word(gen, props);
                  EXPECT_EQ(test::accepts(a, w), test::evaluate(f.get(), w)[0])
                    << ltl::formula_text(f.get()) << " under=" << under;
                }
            }
          automata.clear();
        }
      EXPECT_GT(exact, 10);
    }
  }
}
