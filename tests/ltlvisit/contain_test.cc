#include "ltlvisit/contain.hh"

#include "ltlast/nfa.hh"
#include "ltlvisit/reduce.hh"
#include "support/death.hh"
#include "tgba/bdddict.hh"

#include "reduce_test_support.hh"
#include "support/lasso.hh"
#include "support/scratch_directory.hh"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace vesk::ltl
{
  namespace
  {
    using namespace test;

    // A timed until, one new reference.
    formula*
    timed_until(const char* spec_text, formula* left, formula* right)
    {
      std::string spec = spec_text;
      return tbinop::intern(tbinop::TU_LEQ, spec, left, right);
    }

    struct containment_case
    {
      bool stronger;
      const char* input;
      const char* expected;

      friend std::ostream&
      operator<<(std::ostream& os, const containment_case& c)
      {
        return os << (c.stronger ? "stronger " : "") << '"' << c.input
                  << "\" -> \"" << c.expected << '"';
      }
    };

    class reduce_by_containment_table
      : public ::testing::TestWithParam<containment_case>
    {
    };

    TEST_P(reduce_by_containment_table, rewrites_as_expected)
    {
      std::size_t live = live_nodes();
      {
        owned in = hold(GetParam().input);
        owned out(reduce_by_containment(in.get(), GetParam().stronger));
        EXPECT_TRUE(rewritten_as(out.get(), GetParam().input,
                                 GetParam().expected));
      }
      EXPECT_EQ(live_nodes(), live);
    }

    INSTANTIATE_TEST_SUITE_P(
        table, reduce_by_containment_table,
        ::testing::Values(
            // F and G are seen as true U a and false R a.
            containment_case{false, "F a", "Fa"},
            containment_case{false, "G a", "Ga"},
            containment_case{false, "(a & b) U b", "b"},
            containment_case{false, "a U !a", "F!a"},
            containment_case{false, "!b R b", "Gb"},
            containment_case{false, "a M !a", "0"},
            containment_case{false, "a W !a", "1"},
            // b is read first, so it leads the conjunction.
            containment_case{false, "b R (a & b)", "b & a"},
            containment_case{false, "a W (a | b)", "a | b"},
            containment_case{false, "(a | b) W a", "(a | b) W a"},
            containment_case{false, "a M (a & b)", "a & b"},
            containment_case{false, "a | (a & b)", "a"},
            containment_case{false, "a & (a | b)", "a"},
            containment_case{false, "a | !a", "1"},
            containment_case{false, "a & !a", "0"},
            containment_case{false, "a U b", "a U b"},
            // Every pair is compared, not only those with the first one.
            containment_case{false, "a | b | (b & c)", "a | b"},
            containment_case{false, "a & b & (b | c)", "a & b"},
            containment_case{false, "(a | X a) & F G !a & G F a", "0"},
            // Operands are rewritten first, then their parent.
            containment_case{false, "X (a | (a & b)) U (a & X a)",
                             "Xa U (a & Xa)"},
            containment_case{false, "G (a | (a & b)) | F (a M !a)", "Ga"},
            // The stronger rules decide a U b == b and drop a redundant X.
            containment_case{true, "c U (G F d)", "GFd"},
            containment_case{false, "c U (G F d)", "c U GFd"},
            // c W G F d also holds on G c: nothing to prove there.
            containment_case{true, "c W (G F d)", "c W GFd"},
            containment_case{true, "a W G a", "Ga"},
            containment_case{false, "a W G a", "a W Ga"},
            containment_case{true, "a U G a", "Ga"},
            containment_case{false, "a U G a", "a U Ga"},
            containment_case{true, "X G F a", "GFa"},
            containment_case{false, "X G F a", "XGFa"},
            containment_case{true, "X a", "Xa"},
            containment_case{true, "a U b", "a U b"},
            // Nothing is proved about a timed node, but its operands are
            // still rewritten, and the constant operands of F and G are
            // enough for those two.
            containment_case{false, "a | (a U[x<=5] b)", "a | (aU[x<=5]b)"},
            containment_case{true, "a & (a U[x<=5] b)", "a & (aU[x<=5]b)"},
            containment_case{false, "F (a U[x<=5] b)", "F(aU[x<=5]b)"},
            containment_case{true, "G (a U[x<=5] b)", "G(aU[x<=5]b)"},
            containment_case{false, "(a | (a & b)) U[x<=5] (b R (a & b))",
                             "aU[x<=5](a & b)"},
            containment_case{false, "(a U[x<=5] b) U b",
                             "(aU[x<=5]b) U b"},
            containment_case{false, "b R (a U[x<=5] b)",
                             "b R (aU[x<=5]b)"}));

    // The left operand is rewritten before the right one, timed untils
    // included, so the node made for the left operand has the smaller
    // serial number.
    TEST(reduce_tau03_visitor, left_operand_is_rewritten_first)
    {
      struct
      {
        const char* input;
        const char* expected;
      } cases[] = {
        {"(a U !a) R (b U !b)", "F!a R F!b"},
        {"(a U !a) U[x<=5] (b U !b)", "F!aU[x<=5]F!b"},
      };
      for (const auto& c: cases)
        {
          owned in = hold(c.input);
          owned out(reduce_by_containment(in.get(), false));
          ASSERT_TRUE(rewritten_as(out.get(), c.input, c.expected));
          const formula *left, *right;
          if (auto* b = dynamic_cast<const binop*>(out.get()))
            left = b->left_operand(), right = b->right_operand();
          else
            {
              auto* t = dynamic_cast<const tbinop*>(out.get());
              ASSERT_NE(t, nullptr);
              left = t->left_operand(), right = t->right_operand();
            }
          EXPECT_LT(left->serial(), right->serial()) << c.input;
        }
    }

    // reduce_to_fixpoint with the containment bits on formulas with timed
    // nodes: the untimed parts are reduced, the timed ones kept.
    TEST(reduce_by_containment, timed_formulas_reach_their_fixpoint)
    {
      struct
      {
        unsigned options;
        const char* input;
        const char* expected;
      } cases[] = {
        {8, "a | (a U[x<=5] b)", "a | (aU[x<=5]b)"},
        {16, "a | (a U[x<=5] b)", "a | (aU[x<=5]b)"},
        {9, "G (a U[x<=5] b) & (a | (a & b))", "a & G(aU[x<=5]b)"},
        {16 | 7, "F (c U[x<=5] b) | (a & !a)", "F(cU[x<=5]b)"},
      };
      std::size_t live = live_nodes();
      for (const auto& c: cases)
        {
          owned in = hold(c.input);
          owned out(reduce_to_fixpoint(in.get(), c.options));
          EXPECT_TRUE(rewritten_as(out.get(), c.input, c.expected))
            << c.options;
        }
      EXPECT_EQ(live_nodes(), live);
    }

    TEST(reduce_by_containment, bounded_response_example)
    {
      std::string text = vesk::test::file_text(std::string(VESK_TEST_DATA_DIR)
                                         + "/../../examples/"
                                           "bounded_response.txt");
      ASSERT_NE(text, "<missing>");
      text = text.substr(0, text.find('\n'));
      owned in = hold(text);
      owned want = hold("G(!req | (1 U[x<=5] grant))");
      for (unsigned options: {8u, 16u, 9u, 31u})
        {
          owned out(reduce_to_fixpoint(in.get(), options));
          EXPECT_TRUE(same_node(out.get(), want.get())) << options;
        }
    }

    // Timed next keeps its operand as it is; Finish is not translated, but
    // its operand is rewritten.
    TEST(reduce_by_containment, timed_next_and_finish)
    {
      std::size_t live = live_nodes();
      {
        owned next(timed_next::intern(
          timed_until("x<=3", read("a | (a & b)"), read("b"))));
        owned kept(reduce_by_containment(next.get(), false));
        EXPECT_TRUE(same_node(kept.get(), next.get()));

        owned finish(unop::intern(unop::Finish, read("a | (a & b)")));
        owned either(multop::intern(multop::Or, read("a"), finish->share()));
        owned out(reduce_by_containment(either.get(), true));
        owned want(multop::intern(
          multop::Or, read("a"), unop::intern(unop::Finish, read("a"))));
        EXPECT_TRUE(same_node(out.get(), want.get()));

        // true U Finish a is F Finish a; false R Finish a is G Finish a.
        owned fin_a(unop::intern(unop::Finish, read("a")));
        owned until(binop::intern(binop::U, constant::true_node(),
                                  fin_a->share()));
        owned f_out(reduce_by_containment(until.get(), false));
        owned f_want(unop::intern(unop::F, fin_a->share()));
        EXPECT_TRUE(same_node(f_out.get(), f_want.get()));
        owned release(binop::intern(binop::R, constant::false_node(),
                                    fin_a->share()));
        owned g_out(reduce_by_containment(release.get(), false));
        owned g_want(unop::intern(unop::G, fin_a->share()));
        EXPECT_TRUE(same_node(g_out.get(), g_want.get()));
      }
      EXPECT_EQ(live_nodes(), live);
    }

    TEST(reduce_by_containment_death, automaton_operators)
    {
      auto a = std::make_shared<nfa>();
      owned f(automatop::intern(a, new automatop::vec{read("a")}, false));
      EXPECT_DEATH(reduce_by_containment(f.get(), false),
                   vesk::test::failed_assertion("contain.cc", "0"));
      owned g(multop::intern(multop::Or, read("b"), f->share()));
      EXPECT_DEATH(reduce_to_fixpoint(g.get(), opt_containment_stronger),
                   vesk::test::failed_assertion("contain.cc", "0"));
    }

    // Every lasso word over a and b with a prefix of at most two letters and
    // a cycle of at most three.
    std::vector<vesk::test::lasso_word>
    short_words()
    {
      std::vector<vesk::test::lasso_word> words;
      for (std::size_t prefix = 0; prefix <= 2; ++prefix)
        for (std::size_t cycle = 1; cycle <= 3; ++cycle)
          {
            std::size_t n = prefix + cycle;
            for (unsigned code = 0; code < (1u << (2 * n)); ++code)
              {
                vesk::test::lasso_word w{{}, prefix};
                for (std::size_t i = 0; i < n; ++i)
                  w.letters.push_back({{"a", (code >> (2 * i)) & 1},
                                       {"b", (code >> (2 * i + 1)) & 1}});
                words.push_back(std::move(w));
              }
          }
      return words;
    }

    // Whether pass(l, g) holds at every position of every word.
    template <typename pass_t>
    bool
    on_every_position(const std::vector<vesk::test::lasso_word>& words,
                      const formula* l, const formula* g, pass_t pass)
    {
      for (const vesk::test::lasso_word& w: words)
        {
          std::vector<bool> lv = vesk::test::evaluate(l, w);
          std::vector<bool> gv = vesk::test::evaluate(g, w);
          for (std::size_t i = 0; i < w.size(); ++i)
            if (!pass(lv[i], gv[i]))
              return false;
        }
      return true;
    }

    // The four tests of one checker on random pairs of small formulas
    // against an exhaustive evaluation on short lasso words: a formula of
    // this size that is not implied by another is refuted by a short word.
    // One checker serves every pair, so its entries grow while earlier
    // entries are cached in later ones.
    TEST(containment_checker, tests_agree_with_every_short_word)
    {
      std::mt19937 gen(6113);
      const std::vector<std::string> props{"a", "b"};
      std::vector<vesk::test::lasso_word> words = short_words();
      std::size_t live = live_nodes();
      int held[4] = {0, 0, 0, 0};
      {
        auto dict = std::make_unique<bdd_dict>();
        containment_checker checker(dict.get(), true, true, false, false);
        for (int round = 0; round < 60; ++round)
          {
            owned l(vesk::test::random_formula(gen, 2, props));
            owned g(vesk::test::random_formula(gen, 2, props));
            const formula* lp = l.get();
            const formula* gp = g.get();
            std::string what = formula_text(lp) + " / " + formula_text(gp);
            bool expected[4] = {
              on_every_position(words, lp, gp,
                                [](bool x, bool y) { return !x || y; }),
              on_every_position(words, lp, gp,
                                [](bool x, bool y) { return x || y; }),
              on_every_position(words, lp, gp,
                                [](bool x, bool y) { return !(x && y); }),
              on_every_position(words, lp, gp,
                                [](bool x, bool y) { return x == y; }),
            };
            bool got[4] = {checker.implies(lp, gp),
                           checker.negation_implies(lp, gp),
                           checker.implies_negation(lp, gp),
                           checker.equivalent(lp, gp)};
            for (int k = 0; k < 4; ++k)
              {
                ASSERT_EQ(got[k], expected[k]) << k << ": " << what;
                held[k] += got[k];
              }
          }
      }
      EXPECT_EQ(live_nodes(), live);
      // Each test answered both ways often enough.
      for (int k = 0; k < 4; ++k)
        {
          EXPECT_GT(held[k], 4) << k;
          EXPECT_LT(held[k], 56) << k;
        }
    }

    // A test of a pair already tested, in either direction, is answered
    // from the cache: a forged cached answer comes back.
    TEST(containment_checker, a_pair_is_checked_once)
    {
      bdd_dict dict;
      containment_checker checker(&dict, true, true, false, false);
      owned a = hold("a");
      owned a_u_b = hold("a U b");
      owned b = hold("b");
      EXPECT_FALSE(checker.implies(a.get(), a_u_b.get()));
      EXPECT_TRUE(checker.implies(b.get(), a_u_b.get()));
      containment_checker::entry* eb = checker.entry_of(b.get());
      owned not_a_u_b(unop::intern(unop::Not, a_u_b->share()));
      containment_checker::entry* en = checker.entry_of(not_a_u_b.get());
      ASSERT_EQ(eb->disjoint_with.count(en), 1u);
      ASSERT_EQ(en->disjoint_with.count(eb), 1u);
      EXPECT_TRUE(eb->disjoint_with[en]);
      EXPECT_TRUE(en->disjoint_with[eb]);

      en->disjoint_with[eb] = false;
      EXPECT_FALSE(checker.disjoint(en, eb));
      eb->disjoint_with[en] = false;
      EXPECT_FALSE(checker.implies(b.get(), a_u_b.get()));

      // implies_negation of (a, b) and then (b, a) is one test.
      EXPECT_FALSE(checker.implies_negation(a.get(), b.get()));
      containment_checker::entry* ea = checker.entry_of(a.get());
      eb->disjoint_with[ea] = true;
      EXPECT_TRUE(checker.implies_negation(b.get(), a.get()));
    }

    // The answers on formulas that cannot be translated.
    TEST(containment_checker, timed_formulas_prove_nothing)
    {
      bdd_dict dict;
      containment_checker checker(&dict, true, true, false, false);
      owned timed(timed_until("x<=5", read("a"), read("b")));
      owned a = hold("a");
      owned t = hold("true");
      owned f = hold("false");
      owned not_true(unop::intern(unop::Not, constant::true_node()));
      owned finish(unop::intern(unop::Finish, read("a")));
      const formula* tp = timed.get();
      EXPECT_EQ(checker.entry_of(tp)->translation, nullptr);
      EXPECT_NE(checker.entry_of(a.get())->translation, nullptr);

      EXPECT_FALSE(checker.implies(tp, tp));
      EXPECT_FALSE(checker.equivalent(tp, tp));
      EXPECT_FALSE(checker.implies(a.get(), tp));
      EXPECT_FALSE(checker.implies(tp, a.get()));
      EXPECT_FALSE(checker.implies(t.get(), tp));
      EXPECT_FALSE(checker.implies_negation(tp, a.get()));
      EXPECT_FALSE(checker.negation_implies(tp, a.get()));
      EXPECT_FALSE(checker.implies_negation(finish.get(), a.get()));
      EXPECT_FALSE(checker.implies_negation(finish.get(), t.get()));
      // false and Not true are disjoint from anything: false implies
      // everything, and everything implies true.
      EXPECT_TRUE(checker.implies_negation(tp, f.get()));
      EXPECT_TRUE(checker.implies_negation(f.get(), finish.get()));
      EXPECT_TRUE(checker.implies_negation(not_true.get(), tp));
      EXPECT_TRUE(checker.implies(f.get(), tp));
      EXPECT_TRUE(checker.implies(tp, t.get()));
      EXPECT_TRUE(checker.negation_implies(t.get(), tp));
      EXPECT_TRUE(checker.negation_implies(tp, t.get()));
      EXPECT_EQ(checker.entry_of(tp)->disjoint_with.size(), 0u);
    }

    // Both strengths keep the meaning of random formulas on random words
    // and leak no node.
    TEST(reduce_by_containment, keeps_meaning_of_random_formulas)
    {
      std::mt19937 gen(13);
      const std::vector<std::string> props{"a", "b", "c"};
      std::size_t live = live_nodes();
      int changed = 0;
      for (int round = 0; round < 40; ++round)
        {
          owned f(vesk::test::random_formula(gen, 3, props));
          for (bool stronger: {false, true})
            {
              owned out(reduce_by_containment(f.get(), stronger));
              changed += out.get() != f.get();
              for (int k = 0; k < 20; ++k)
                {
                  vesk::test::lasso_word w =
                    vesk::test::random_word(gen, props);
                  ASSERT_EQ(vesk::test::evaluate(f.get(), w),
                            vesk::test::evaluate(out.get(), w))
                    << stronger << ": " << formula_text(f.get())
                    << "\n  gave " << formula_text(out.get()) << "\n  on "
                    << vesk::test::describe(w);
                }
            }
        }
      EXPECT_EQ(live_nodes(), live);
      EXPECT_GT(changed, 12);
    }
  }
}
