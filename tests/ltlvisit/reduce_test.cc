/*
 * Tests reduce_to_fixpoint, which applies the rewriting rules selected by an option word until the
 * formula stops changing, and the is_eventual and is_universal classifiers. Table rows compare the
 * printed result with expected text. Randomized tests evaluate input and output on random lasso
 * words to check that meaning is kept, and check that reducing a result again gives the same node.
 * Most tests read live_nodes() before and after a scope that holds every formula, so a reference
 * left behind by the reduction shows up as a changed count.
 */
#include "ltlvisit/reduce.hh"

#include "reduce_test_support.hh"

#include <gtest/gtest.h>

namespace vesk::ltl
{
  namespace
  {
    using namespace test;
    using vesk::test::repeated;

    struct reduce_case
    {
      // Option word passed unchanged to reduce_to_fixpoint; the rows use 0, 1, 2, 4 and 7. Even 0
      // still expands => and ^ and turns !(true U p) into G!p.
      unsigned options;
      const char* input;
      const char* expected;

      friend std::ostream&
      operator<<(std::ostream& os, const reduce_case& c)
      {
        // gtest prints this when a row fails, so the failing option word and formula can be
        // identified.
        return os << c.options << ": \"" << c.input << "\" -> \""
                  << c.expected << '"';
      }
    };

    class reduction_driver : public ::testing::TestWithParam<reduce_case>
    {
    };

    TEST_P(reduction_driver, reaches_expected_fixpoint)
    {
      // Taken before any node of this row exists, so the check after the inner block sees only
      // what the reduction kept alive.
      std::size_t live = live_nodes();
      {
        // The inner block destroys in and out before the count is compared; without it their own
        // references would make the counts differ.
        owned in = hold(GetParam().input);
        owned out(reduce_to_fixpoint(in.get(), GetParam().options));
        // rewritten_as compares structure instead of text when ^ or <=> occurs in either string.
        EXPECT_TRUE(rewritten_as(out.get(), GetParam().input,
                                 GetParam().expected));
      }
      EXPECT_EQ(live_nodes(), live);
    }

    // Rows with 4 absorb an eventual or universal operand, so p U F q becomes Fq and F G F p
    // becomes GFp. Rows with 2 apply absorption and complement rules such as p | (p & q) giving p.
    // Rows with 1 include G(p R q) giving Gq.
    INSTANTIATE_TEST_SUITE_P(
        table, reduction_driver,
        ::testing::Values(
            reduce_case{0, "p => q", "q | !p"},
            reduce_case{0, "!(p ^ q)", "(p | !q) & (q | !p)"},
            reduce_case{0, "!(true U p)", "G!p"},
            reduce_case{1, "G (p R q)", "Gq"},
            reduce_case{1, "F X p", "XFp"},
            reduce_case{1, "F F p", "FFp"},
            reduce_case{1, "!(p W false) | F !q", "F(!q | !p)"},
            reduce_case{1, "!(p U[x<=5] F q)", "!pR[x<=5]G!q"},
            reduce_case{1, "G (p U[x<=5] (q R false))", "0"},
            reduce_case{4, "F (G F p)", "GFp"},
            reduce_case{4, "G (F G p)", "FGp"},
            reduce_case{4, "p U F q", "Fq"},
            reduce_case{4, "p R G q", "Gq"},
            reduce_case{4, "(F p) M q", "Fp & q"},
            reduce_case{4, "(G p) W q", "Gp | q"},
            reduce_case{2, "p U (p | q)", "p | q"},
            reduce_case{2, "p R (p & q)", "p & q"},
            reduce_case{2, "p | (p & q)", "p"},
            reduce_case{2, "p & (p | q)", "p"},
            reduce_case{2, "p | !p", "1"},
            reduce_case{2, "p & !p", "0"},
            reduce_case{2, "p W !p", "1"},
            reduce_case{2, "p M !p", "0"},
            reduce_case{2, "!p U p", "Fp"},
            reduce_case{2, "p R !p", "G!p"},
            reduce_case{2, "p U (q W r)", "p U (q W r)"},
            reduce_case{2, "(p & q) U (p U r)", "p U r"},
            reduce_case{2, "p R (q R r)", "p R (q R r)"},
            reduce_case{2, "(p | q) R (p R r)", "p R r"},
            reduce_case{2, "p R ((p | q) R r)", "p R r"},
            // W and M absorb only a nested operator of their own kind; U and
            // R, either kind of their family.
            reduce_case{2, "(p & q) U (p W r)", "p W r"},
            reduce_case{2, "(p & q) W (p W r)", "p W r"},
            reduce_case{2, "(p & q) W (p U r)", "(p & q) W (p U r)"},
            reduce_case{2, "(p | q) R (p M r)", "p M r"},
            reduce_case{2, "(p | q) M (p M r)", "p M r"},
            reduce_case{2, "(p | q) M (p R r)", "(p | q) M (p R r)"},
            // Into a op d: R only from a nested R, M from either.
            reduce_case{2, "p M ((p | q) R r)", "p M r"},
            reduce_case{2, "p M ((p | q) M r)", "p M r"},
            reduce_case{2, "p R ((p | q) M r)", "p R ((p | q) M r)"},
            // Only pairs with the first operand are compared: q & r is
            // never compared with q.
            reduce_case{2, "p | q | (q & r)", "p | q | (q & r)"},
            reduce_case{7, "G (p R q) | F !q", "1"}));

    TEST(reduction_driver, fixpoint_comes_back_as_the_same_node)
    {
      owned in = hold("G (p U X q) | F r");
      auto* node = static_cast<ref_formula*>(in.get());
      // The parsed node is a ref_formula, so its count can be read; the loop expects each held
      // result to add exactly one reference.
      unsigned refs = node->reference_count();
      for (unsigned options : {0u, 1u, 3u, 7u})
        {
          owned out(reduce_to_fixpoint(in.get(), options));
          EXPECT_EQ(out.get(), in.get());
          // The input is already a fixpoint, so the result is the input node itself plus one
          // reference for out. Destroying out at the end of each pass brings the count back to
          // refs.
          EXPECT_EQ(node->reference_count(), refs + 1);
        }
      EXPECT_EQ(node->reference_count(), refs);
    }

    // prefix^1 a joiner prefix^2 a joiner ... prefix^count a.
    std::string
    staircase(const std::string& prefix, const std::string& joiner,
              int count)
    {
      std::string r;
      for (int k = 1; k <= count; ++k)
        r += (k > 1 ? joiner : "") + repeated(prefix, k) + "a";
      return r;
    }

    struct long_run_case
    {
      const char* name;
      std::string input;
      std::string expected;

      friend std::ostream&
      operator<<(std::ostream& os, const long_run_case& c)
      {
        return os << c.name;
      }
    };

    class reduction_driver_long_runs
      : public ::testing::TestWithParam<long_run_case>
    {
    };

    // The basic rules merge one level of these per pass (G x & G y into
    // G(x & y), and so on), so the fixpoint takes a hundred passes: as many
    // as the translators meet on the successors of G G ... G a.
    TEST_P(reduction_driver_long_runs, reach_their_fixpoint)
    {
      // Only opt_basic_rules is used, and the printed text must match exactly, so a single missed
      // pass changes the result.
      std::size_t live = live_nodes();
      {
        owned in = hold(GetParam().input);
        owned out(reduce_to_fixpoint(in.get(), opt_basic_rules));
        EXPECT_EQ(formula_text(out.get()), GetParam().expected);
      }
      EXPECT_EQ(live_nodes(), live);
    }

    // G(a & G(a & ... G(a & Ga)...)) with count G, and the like.
    std::string
    nested_merge(const std::string& op, const std::string& joiner,
                 int count)
    {
      // For count 2 with op "G" and joiner " & ", r goes from "Ga" to "G(a & Ga)".
      std::string r = op + "a";
      for (int k = 1; k < count; ++k)
        r = op + "(a" + joiner + r + ")";
      return r;
    }

    // X(Ga & X(GGa & ... X(G..Ga & XG..Ga)...)).
    std::string
    merged_next_always(int count)
    {
      // For count 2 the start is "XGGa", and the loop yields "X(Ga & XGGa)".
      std::string r = "X" + repeated("G", count) + "a";
      for (int k = count - 1; k >= 1; --k)
        r = "X(" + repeated("G", k) + "a & " + r + ")";
      return r;
    }

    INSTANTIATE_TEST_SUITE_P(
        table, reduction_driver_long_runs,
        ::testing::Values(
            long_run_case{"always", staircase("G ", " & ", 100),
                          nested_merge("G", " & ", 100)},
            long_run_case{"eventually", staircase("F ", " | ", 100),
                          nested_merge("F", " | ", 100)},
            long_run_case{"next", staircase("X ", " & ", 100),
                          nested_merge("X", " & ", 100)},
            long_run_case{"next_always", staircase("X G ", " & ", 100),
                          merged_next_always(100)}),
        [](const auto& info) { return std::string(info.param.name); });

    // Long runs of nested operators, under every option word that is
    // built: no pass bound stops them, and the result keeps the meaning.
    TEST(reduction_driver, nested_runs_under_every_option)
    {
      // A fixed seed keeps the random lassos the same on every run. Only "a" is named because
      // every text uses just that proposition.
      std::mt19937 gen(11);
      std::vector<std::string> names{"a"};
      std::size_t live = live_nodes();
      for (const std::string& text :
             {repeated("G ", 100) + "a", repeated("F ", 100) + "a",
              repeated("X ", 100) + "a", repeated("X G ", 50) + "a",
              repeated("G X ", 50) + "a", repeated("!G ", 50) + "a"})
        {
          owned in = hold(text);
          // Options 0 to 7 cover every combination of the three low bits.
          for (unsigned options = 0; options < 8; ++options)
            {
              owned out(reduce_to_fixpoint(in.get(), options));
              EXPECT_TRUE(equivalent_on_random_words(in.get(), out.get(),
                                                     gen, names, 10))
                << options << ": " << text;
              // A fixpoint reduced again must come back as the identical node, not merely an
              // equal-looking one.
              owned again(reduce_to_fixpoint(out.get(), options));
              EXPECT_EQ(again.get(), out.get()) << options << ": " << text;
            }
        }
      EXPECT_EQ(live_nodes(), live);
    }

    TEST(reduction_driver, null_formula_gives_null)
    {
      // Options up to 31 cover all five bits, including the containment bits 8 and 16; a null
      // input must give null under each of them.
      for (unsigned options = 0; options < 32; ++options)
        EXPECT_EQ(reduce_to_fixpoint(nullptr, options), nullptr);
    }

    TEST(reduction_driver, timed_operands_are_reduced_and_timed_next_kept)
    {
      std::string spec = "x<=5";
      owned in(tbinop::intern(tbinop::TU_LEQ, spec, read("p | (p & q)"),
                              read("F F q")));
      // Option 2 reduces the left operand p | (p & q) to p inside the timed until, while F F q
      // stays as it is, as in the option 1 row for F F p.
      owned out(reduce_to_fixpoint(in.get(), 2));
      std::string spec2 = "x<=5";
      owned want(tbinop::intern(tbinop::TU_LEQ, spec2, read("p"),
                                read("F F q")));
      EXPECT_TRUE(same_node(out.get(), want.get()));

      std::string spec3 = "x<=5";
      owned next(timed_next::intern(tbinop::intern(
          tbinop::TU_LEQ, spec3, read("p | (p & q)"), read("q"))));
      // The timed next is returned as the same node, operand included, even though its inner p |
      // (p & q) would be reduced elsewhere.
      owned kept(reduce_to_fixpoint(next.get(), 3));
      EXPECT_EQ(kept.get(), next.get());
    }

    struct class_case
    {
      const char* input;
      // Expected result of is_eventual.
      bool eventual;
      // Expected result of is_universal.
      bool universal;

      friend std::ostream&
      operator<<(std::ostream& os, const class_case& c)
      {
        return os << '"' << c.input << '"';
      }
    };

    class eventual_universal : public ::testing::TestWithParam<class_case>
    {
    };

    TEST_P(eventual_universal, classifies_as_expected)
    {
      owned f = hold(GetParam().input);
      EXPECT_EQ(is_eventual(f.get()), GetParam().eventual);
      EXPECT_EQ(is_universal(f.get()), GetParam().universal);
    }

    // X F p and !F p are in neither class, and a plain proposition or true is in neither either. A
    // conjunction with an eventual operand such as F p & G F q is eventual only.
    INSTANTIATE_TEST_SUITE_P(
        table, eventual_universal,
        ::testing::Values(
            class_case{"p", false, false},
            class_case{"true", false, false},
            class_case{"F p", true, false},
            class_case{"G p", false, true},
            class_case{"G F p", true, true},
            class_case{"F G p", true, true},
            class_case{"X F p", false, false},
            class_case{"!F p", false, false},
            class_case{"true U p", true, false},
            class_case{"p U q", false, false},
            class_case{"F p U F q", true, false},
            class_case{"p W true", true, false},
            class_case{"false R p", false, true},
            class_case{"p M false", false, true},
            class_case{"G p R G q", false, true},
            class_case{"F p & G F q", true, false},
            class_case{"G p | G F q", false, true},
            // Not monotone: the suffix of a word can satisfy F p ^ F q
            // while the word does not.
            class_case{"F p ^ F q", false, false},
            class_case{"G p => G q", false, false},
            class_case{"G F p <=> F G q", false, false}));

    // reduce_to_fixpoint(f, options), checked to keep the meaning of f on
    // random words and to be a fixpoint of its own reduction.
    owned
    checked_reduction(const formula* f, unsigned options, std::mt19937& gen,
                      const std::vector<std::string>& names)
    {
      // The meaning is compared on 20 random lassos. The result is returned so the caller can
      // check whether it differs from f.
      owned out(reduce_to_fixpoint(f, options));
      EXPECT_TRUE(equivalent_on_random_words(f, out.get(), gen, names, 20))
        << options << ": " << f->debug_text() << "\n  gave "
        << out->debug_text();
      // Reducing the result a second time must give the same node.
      owned again(reduce_to_fixpoint(out.get(), options));
      EXPECT_EQ(again.get(), out.get()) << options << ": "
                                        << out->debug_text();
      return out;
    }

    // Every option word used alone or together keeps the meaning of random
    // formulas, and each result is a fixpoint of its own reduction.
    TEST(reduction_driver, every_option_keeps_meaning_and_leaks_nothing)
    {
      std::mt19937 gen(5);
      std::vector<std::string> names{"p", "q", "r"};
      std::size_t live = live_nodes();
      formula_generator random(gen, names, true);
      // 250 random depth-4 formulas over p, q and r, each reduced under the single bits 1, 2 and
      // 4, under 0, and under the combinations 3 and 7.
      for (int i = 0; i < 250; ++i)
        {
          owned f(random.make(4));
          for (unsigned options : {0u, 1u, 2u, 4u, 3u, 7u})
            {
              checked_reduction(f.get(), options, gen, names);
              // Stops at the first formula that fails, so one broken rule does not flood the
              // output with failures.
              ASSERT_FALSE(HasFailure());
            }
        }
      EXPECT_EQ(live_nodes(), live);
    }

    // The same for the containment bits, alone and with the others.  They
    // translate formulas and check products in every pass, so each formula
    // gets one option word of the list.
    TEST(reduction_driver, containment_options_keep_meaning_and_leak_nothing)
    {
      std::mt19937 gen(8);
      std::vector<std::string> names{"p", "q", "r"};
      std::size_t live = live_nodes();
      formula_generator random(gen, names, true);
      // 8 and 16 alone, each combined with one low bit (9, 18, 12, 17), 15 for 8 with all low
      // bits, and 31 for all five. With i % 8, each word is used on two of the 16 formulas.
      const unsigned words[] = {8, 16, 9, 18, 12, 17, 15, 31};
      int changed = 0;
      for (int i = 0; i < 16; ++i)
        {
          owned f(random.make(4));
          owned out = checked_reduction(f.get(), words[i % 8], gen, names);
          ASSERT_FALSE(HasFailure());
          changed += out.get() != f.get();
        }
      EXPECT_EQ(live_nodes(), live);
      // At least five of the 16 reductions must change the formula, so the test cannot pass by
      // leaving every input alone.
      EXPECT_GT(changed, 4);
    }

    TEST(reduction_driver, eventual_and_universal_classes_hold_on_words)
    {
      std::mt19937 gen(9);
      std::vector<std::string> names{"p", "q"};
      formula_generator random(gen, names, true);
      int classified = 0;
      for (int i = 0; i < 600; ++i)
        {
          owned f(random.make(4));
          // An eventual formula must agree with F of itself on random words.
          if (is_eventual(f.get()))
            {
              ++classified;
              owned ff(unop::intern(unop::F, f->share()));
              ASSERT_TRUE(
                  equivalent_on_random_words(f.get(), ff.get(), gen, names))
                << f->debug_text();
            }
          // A universal formula must agree with G of itself on random words.
          if (is_universal(f.get()))
            {
              ++classified;
              owned gf(unop::intern(unop::G, f->share()));
              ASSERT_TRUE(
                  equivalent_on_random_words(f.get(), gf.get(), gen, names))
                << f->debug_text();
            }
        }
      // Requires the classifiers to fire often enough that the word checks above actually exercise
      // them.
      EXPECT_GT(classified, 50);
    }
  }
}
