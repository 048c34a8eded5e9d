// The timed translation against an independent reference: every automaton
// the program can produce for a timed formula (each translator, with and
// without degeneralization) accepts a timed lasso word exactly when the
// formula holds on it.  The automaton is run with integer clocks
// (support/timed_lasso.hh); the formula is evaluated by the pointwise
// timed semantics (support/lasso.hh).

#include "ltlast/allnodes.hh"
#include "ltlvisit/apcollect.hh"
#include "ltlvisit/prepare.hh"
#include "ltlvisit/tostring.hh"
#include "support/formula_reader.hh"
#include "support/formulas.hh"
#include "support/lasso.hh"
#include "support/timed_lasso.hh"
#include "tgba/bdddict.hh"
#include "tgba/bddprint.hh"
#include "tgba/tgbatba.hh"
#include "tgbaalgos/mtl2dtgba_fm.hh"
#include "tgbaalgos/mtl2tgba_fm.hh"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace vesk
{
  namespace
  {
    using test::formula_holder;
    using test::lasso_word;

    enum class translator { nondeterministic, letters, under, over };
    enum class proxy { none, state_based, transition_based };

    struct mode
    {
      const char* name;
      translator t;
      proxy p;
    };

    // The program's modes ("-deter", "-under", "-over", "-DS"), and the
    // transition-based proxy a library user may put on top.
    const mode modes[] = {
      {"default", translator::nondeterministic, proxy::none},
      {"-deter", translator::letters, proxy::none},
      {"-DS", translator::nondeterministic, proxy::state_based},
      {"-deter -DS", translator::letters, proxy::state_based},
      {"transition-based proxy", translator::nondeterministic,
       proxy::transition_based},
      {"-under", translator::under, proxy::none},
      {"-over", translator::over, proxy::none},
      {"-under -DS", translator::under, proxy::state_based},
      {"-over -DS", translator::over, proxy::state_based},
    };

    // One translation of a prepared formula in one mode.  The
    // determinizing translators say whether their result is exact; an
    // inexact one is not compared with the formula.
    struct translation
    {
      std::unique_ptr<tgba_explicit_formula> automaton;
      std::unique_ptr<tgba> view;
      bool exact = true;

      const tgba* get() const
      {
        return view ? view.get() : automaton.get();
      }
    };

    translation
    translate(const ltl::formula* f, bdd_dict& dict, const mode& m)
    {
      ltl::proposition_set props;
      ltl::collect_atomic_props(f, &props);
      translation res;
      if (m.t == translator::under || m.t == translator::over)
        {
          testing::internal::CaptureStdout();
          res.automaton.reset(mtl2dtgba_fm(f, &dict, m.t == translator::under,
                                           true, true, false, nullptr, 1,
                                           &props, false));
          std::string said = testing::internal::GetCapturedStdout();
          res.exact = said.find("is an exact deterministic") != said.npos;
        }
      else
        {
          res.automaton.reset(mtl2tgba_fm(f, &dict,
                                          m.t == translator::letters, true,
                                          true, false, nullptr, 1, &props,
                                          false));
        }
      if (m.p == proxy::state_based)
        res.view = std::make_unique<tgba_sba_proxy>(res.automaton.get());
      else if (m.p == proxy::transition_based)
        res.view = std::make_unique<tgba_tba_proxy>(res.automaton.get());
      return res;
    }

    // Checks f on the words in every mode; returns how many times a
    // determinizing translator claimed an exact automaton.
    int
    check_formula(const ltl::formula* f, const std::vector<lasso_word>& words)
    {
      formula_holder g(ltl::prepare_input(f));
      std::string text = ltl::formula_text(f);
      int exact = 0;
      bdd_dict dict;
      for (const mode& m : modes)
        {
          translation t = translate(g.get(), dict, m);
          test::automaton_walk w = test::walk(t.get());
          for (const test::edge& e : w.edges)
            EXPECT_TRUE(test::is_guard_with_resets(dict, e.cond))
              << text << " (" << m.name << "): "
              << format_bdd_as_formula(&dict, e.cond);
          if (!t.exact)
            continue;
          if (m.t == translator::under || m.t == translator::over)
            ++exact;
          for (const lasso_word& word : words)
            EXPECT_EQ(test::accepts_timed(t.get(), word),
                      test::evaluate(f, word)[0])
              << text << " (" << m.name << ") on " << test::describe(word);
        }
      return exact;
    }

    // A word of one repeated letter, time passing by step before each.
    lasso_word
    constant_word(std::map<std::string, bool> letter, unsigned step)
    {
      return {{letter}, 0, {step}};
    }

    // a now, b one time unit later only, then neither forever.
    const lasso_word b_one_later =
      test::timed_ab_word({{0, "a"}, {1, "b"}, {1, ""}}, 2);
    // b now only, then neither forever.
    const lasso_word b_now_only =
      test::timed_ab_word({{0, "b"}, {1, ""}}, 1);

    struct verdict_case
    {
      const char* formula;
      const lasso_word* word;
      bool holds;
    };

    // Verdicts worked out by hand from the meaning of each operator, at
    // the bounds: the entering letter, a distance equal to the bound, and
    // the letters on which the left operand must hold.
    const verdict_case verdicts[] = {
      {"a U[<=1] b", &b_one_later, true},
      {"a U[<1] b", &b_one_later, false},
      {"a U[>=1] b", &b_one_later, true},
      {"a U[>1] b", &b_one_later, false},
      {"a SU[<=1] b", &b_one_later, true},
      {"a SU[<1] b", &b_one_later, false},
      {"a SU[>=1] b", &b_one_later, true},
      {"a SU[>1] b", &b_one_later, false},
      {"a R[<=1] b", &b_one_later, false},
      {"a R[>=1] b", &b_one_later, true},
      {"a R[>1] b", &b_one_later, true},
      {"a SR[<=1] b", &b_one_later, true},
      {"a SR[<1] b", &b_one_later, true},
      {"a SR[>=1] b", &b_one_later, false},
      {"a SR[>1] b", &b_one_later, false},
      {"b U[<0] a", &b_one_later, true},
      {"<>[<0] b", &b_now_only, true},
      {"<>[<=1] b", &b_now_only, true},
      {"<>[>=0] b", &b_now_only, false},
      {"<+>[<=1] b", &b_now_only, false},
      {"<+>[<=1] b", &b_one_later, true},
      {"<+>[<1] b", &b_one_later, false},
      {"[][<=1] !b", &b_now_only, false},
      {"[][>=1] !b", &b_now_only, true},
      {"[+][<=1] !b", &b_now_only, true},
      {"[+][>=0] !b", &b_one_later, false},
      {"[+][>1] !b", &b_one_later, true},
    };

    TEST(timed_semantics, verdicts_at_the_bounds)
    {
      for (const verdict_case& c : verdicts)
        {
          formula_holder f(test::parse_text(c.formula));
          EXPECT_EQ(test::evaluate(f.get(), *c.word)[0], c.holds)
            << c.formula << " on " << test::describe(*c.word);
          check_formula(f.get(), {*c.word});
        }
    }

    struct semantics_case
    {
      const char* formula;
      std::vector<lasso_word> words;
    };

    // Formulas whose automata reach one destination on two transitions
    // that reset different clocks; the words below are those on which a
    // lost or optional reset changes the verdict.
    const semantics_case reset_cases[] = {
      {"G <+>[<2] b",
       {constant_word({{"b", true}}, 1), constant_word({{"b", true}}, 2),
        {{{{"b", false}}, {{"b", true}}}, 0, {1, 1}}}},
      {"G (a SU[<=1] b)",
       {constant_word({{"a", true}, {"b", false}}, 1),
        constant_word({{"a", false}, {"b", true}}, 1),
        {{{{"a", true}, {"b", false}}, {{"a", false}, {"b", true}}}, 0,
         {0, 1}}}},
      {"G <+>[<=1] b",
       {constant_word({{"b", false}}, 1), constant_word({{"b", true}}, 1)}},
      {"G <>[<=1] b",
       {constant_word({{"b", false}}, 1), constant_word({{"b", true}}, 1),
        {{{{"b", false}}, {{"b", true}}}, 0, {1, 1}}}},
      {"G (a U[<=1] b)",
       {constant_word({{"a", true}, {"b", false}}, 1),
        {{{{"a", true}, {"b", false}}, {{"a", false}, {"b", true}}}, 0,
         {1, 1}}}},
    };

    TEST(timed_semantics, resets_survive_degeneralization)
    {
      for (const semantics_case& c : reset_cases)
        {
          formula_holder f(test::parse_text(c.formula));
          check_formula(f.get(), c.words);
        }
    }

    // Random formulas over every timed operator of both families against
    // random timed words, in every mode; one seed per case, so that the
    // cases run side by side.
    class random_timed_semantics : public testing::TestWithParam<unsigned>
    {
    };

    TEST_P(random_timed_semantics, formulas_on_timed_words)
    {
      std::mt19937 gen(GetParam());
      const std::vector<std::string> props{"a", "b"};
      int exact_determinized = 0;
      for (int round = 0; round < 20; ++round)
        {
          formula_holder f(test::random_formula(gen, 3, props, true));
          std::vector<lasso_word> words;
          for (int k = 0; k < 12; ++k)
            words.push_back(test::random_timed_word(gen, props));
          exact_determinized += check_formula(f.get(), words);
        }
      // The determinizing translators are checked wherever they claim
      // exactness, which must happen for the check to mean anything.
      EXPECT_GT(exact_determinized, 0);
    }

    INSTANTIATE_TEST_SUITE_P(seeds, random_timed_semantics,
                             testing::Values(20260421u, 7u, 1009u, 424242u));
  }
}
