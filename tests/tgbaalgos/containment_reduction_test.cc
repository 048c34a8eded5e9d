// The translators asked for the containment reductions (reduce option bits
// 8 and 16) against the lasso-word reference.  The containment rules may
// rewrite a destination such as F a & G X F a into G X F a: the same
// language, but the tableau only registers a promise for an eventuality it
// sees, so the pending F a would be dropped and an automaton accepting
// words where a never holds would come out.  The formulas below all have
// destinations of that kind.

#include "ltlast/allnodes.hh"
#include "ltlvisit/reduce.hh"
#include "support/formulas.hh"
#include "support/lasso.hh"
#include "support/timed_lasso.hh"
#include "tgba/bdddict.hh"
#include "tgbaalgos/ltl2tgba_fm.hh"
#include "tgbaalgos/mtl2dtgba_fm.hh"
#include "tgbaalgos/mtl2tgba_fm.hh"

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
    using test::lasso_word;
    using namespace ltl;

    enum class translator { untimed, nondeterministic, under, over };

    struct variant
    {
      const char* name;
      translator t;
      bool enumerate_letters = false;
      bool merge_by_label = true;
    };

    // The translators with the option sets of their callers and of the
    // cases first found wrong (enumerate, merge states, merge labels, fair
    // loop: 1,1,0,0 and 1,1,1,0).  The determinizing translator always
    // enumerates and merges.
    const variant variants[] = {
      {"ltl2tgba_fm", translator::untimed},
      {"ltl2tgba_fm letters", translator::untimed, true, false},
      {"ltl2tgba_fm letters and labels", translator::untimed, true, true},
      {"mtl2tgba_fm", translator::nondeterministic},
      {"mtl2tgba_fm letters", translator::nondeterministic, true, false},
      {"mtl2tgba_fm letters and labels", translator::nondeterministic, true,
       true},
      {"mtl2dtgba_fm under", translator::under},
      {"mtl2dtgba_fm over", translator::over},
    };

    // Each containment bit alone, with the basic rules, with every other
    // rule, and both together.
    const unsigned reductions[] = {
      opt_containment,
      opt_containment_stronger,
      opt_basic_rules | opt_containment,
      opt_basic_rules | opt_containment_stronger,
      opt_basic_rules | opt_syntactic_implication | opt_eventual_universal
        | opt_containment,
      opt_basic_rules | opt_syntactic_implication | opt_eventual_universal
        | opt_containment | opt_containment_stronger,
    };

    // The automaton of f, or null when the variant does not apply (the
    // untimed translator on a timed formula) or the determinizing
    // translator does not claim an exact result.
    std::unique_ptr<tgba_explicit_formula>
    translate(const formula* f, bdd_dict& dict, const variant& v,
              unsigned reduce)
    {
      std::unique_ptr<tgba_explicit_formula> res;
      int options = static_cast<int>(reduce);
      switch (v.t)
        {
        case translator::untimed:
          if (ltl2tgba_fm_translates(f))
            res.reset(ltl2tgba_fm(f, &dict, v.enumerate_letters, true,
                                  v.merge_by_label, false, nullptr, options));
          break;
        case translator::nondeterministic:
          res.reset(mtl2tgba_fm(f, &dict, v.enumerate_letters, true,
                                v.merge_by_label, false, nullptr, options));
          break;
        case translator::under:
        case translator::over:
          {
            testing::internal::CaptureStdout();
            res.reset(mtl2dtgba_fm(f, &dict, v.t == translator::under, true,
                                   true, false, nullptr, options));
            std::string said = testing::internal::GetCapturedStdout();
            if (said.find("is an exact deterministic") == said.npos)
              res.reset();
          }
          break;
        }
      return res;
    }

    bool
    accepts(const tgba* a, const variant& v, const lasso_word& w)
    {
      return v.t == translator::untimed ? test::accepts(a, w)
                                        : test::accepts_timed(a, w);
    }

    // The words on which a lost promise shows (a or b never again, or only
    // in the prefix), a few that satisfy the formulas, then random ones.
    std::vector<lasso_word>
    words()
    {
      std::vector<lasso_word> res = {
        test::timed_ab_word({{1, ""}}, 0),
        test::timed_ab_word({{1, "b"}}, 0),
        test::timed_ab_word({{1, "a"}}, 0),
        test::timed_ab_word({{1, "ab"}}, 0),
        test::timed_ab_word({{0, "a"}, {1, "b"}}, 1),
        test::timed_ab_word({{0, "a"}, {1, "ab"}, {1, "b"}}, 2),
        test::timed_ab_word({{1, "a"}, {1, "b"}}, 0),
        test::timed_ab_word({{1, "a"}, {2, ""}}, 0),
        test::timed_ab_word({{3, "a"}, {3, ""}}, 0),
        test::timed_ab_word({{1, ""}, {1, ""}, {1, "a"}}, 0),
      };
      std::mt19937 gen(8016);
      for (int k = 0; k < 30; ++k)
        res.push_back(test::random_timed_word(gen, {"a", "b"}));
      return res;
    }

    // Formulas whose successors hold a promise that a containment rule
    // can absorb into another conjunct.  The timed ones keep an untimed
    // promise next to a timed obligation, or put the promise under a
    // clock, where the containment tests (untimed only) prove nothing
    // today but a stronger test would find the same absorption.
    const char* const formulas[] = {
      "G X F a",
      "G X (a U b)",
      "G F a & X F a",
      "F(!1 <-> ((G a W b) M 1))",
      "G (b -> X F a)",
      "X F a & G X X F a",
      "G X <>[x<=2] a",
      "G X (a U[<=1] b)",
      "G X <+>[<=2] a",
      "G X F a & G X <>[x<=2] b",
      "G (b -> X <>[<=1] a) & G X F a",
    };

    class containment_reduction : public testing::TestWithParam<const char*>
    {
    };

    // Every variant and every set of reductions accepts a word exactly
    // when the formula holds on it.  One line per (variant, reduction)
    // that is wrong, with the first word it gets wrong.
    TEST_P(containment_reduction, keeps_the_promises_of_destinations)
    {
      formula_holder f(test::parse_text(GetParam()));
      const std::vector<lasso_word> ws = words();
      std::vector<bool> expected;
      for (const lasso_word& w : ws)
        expected.push_back(test::evaluate(f.get(), w)[0]);
      std::string wrong;
      int compared = 0;
      for (const variant& v : variants)
        for (unsigned reduce : reductions)
          {
            bdd_dict dict;
            std::unique_ptr<tgba_explicit_formula> a =
              translate(f.get(), dict, v, reduce);
            if (!a)
              continue;
            ++compared;
            for (std::size_t i = 0; i < ws.size(); ++i)
              if (accepts(a.get(), v, ws[i]) != expected[i])
                {
                  wrong += std::string(v.name) + ", reduce "
                    + std::to_string(reduce) + ": "
                    + (expected[i] ? "rejects " : "accepts ")
                    + test::describe(ws[i]) + "\n";
                  break;
                }
          }
      EXPECT_EQ(wrong, "") << GetParam();
      // The nondeterministic translator at least must have been compared.
      EXPECT_GE(compared, 3 * static_cast<int>(std::size(reductions)));
    }

    INSTANTIATE_TEST_SUITE_P(formulas, containment_reduction,
                             testing::ValuesIn(formulas));
  }
}
