#include "ltlvisit/basicreduce.hh"

#include "ltlvisit/lunabbrev.hh"
#include "ltlvisit/nenoform.hh"
#include "reduce_test_support.hh"
#include "support/death.hh"

#include <gtest/gtest.h>

namespace vesk::ltl
{
  namespace
  {
    using namespace test;

    class basic_reductions : public ::testing::TestWithParam<rewrite_case>
    {
    };

    TEST_P(basic_reductions, rewrites_to_expected_text)
    {
      owned in = hold(GetParam().input);
      owned out(apply_basic_reductions(in.get()));
      EXPECT_TRUE(
          rewritten_as(out.get(), GetParam().input, GetParam().expected));
    }

    // Operands of And and Or are ordered by creation, and the parser builds
    // them left to right: the order of the input text is the operand order.
    INSTANTIATE_TEST_SUITE_P(
        table, basic_reductions,
        ::testing::Values(
            rewrite_case{"X true", "1"},
            rewrite_case{"F false", "0"},
            rewrite_case{"G true", "1"},
            rewrite_case{"X G F p", "GFp"},
            rewrite_case{"X (p | G F q)", "GFq | Xp"},
            rewrite_case{"X (p & q & G F r)", "GFr & X(p & q)"},
            rewrite_case{"G (p | G F q)", "GFq | Gp"},
            rewrite_case{"F X p", "XFp"},
            rewrite_case{"G X p", "XGp"},
            rewrite_case{"F X X true", "1"},
            rewrite_case{"G (p R q)", "Gq"},
            rewrite_case{"p U true", "1"},
            rewrite_case{"p R false", "0"},
            rewrite_case{"p W false", "Gp"},
            rewrite_case{"p M true", "Fp"},
            rewrite_case{"X p U X q", "X(p U q)"},
            // W with a false right operand becomes G at once, unreduced.
            rewrite_case{"X p W X false", "GXp"},
            rewrite_case{"p U G p", "Gp"},
            rewrite_case{"p U (q | G p)", "p W q"},
            rewrite_case{"p R F p", "Fp"},
            rewrite_case{"p R (q & F p)", "p M q"},
            rewrite_case{"F p | F q", "F(p | q)"},
            rewrite_case{"G p & G q", "G(p & q)"},
            rewrite_case{"X p & X q", "X(p & q)"},
            rewrite_case{"G F p | G F q", "GF(p | q)"},
            rewrite_case{"F G p & F G q", "FG(p & q)"},
            rewrite_case{"(p U q) | (p U r)", "p U (q | r)"},
            rewrite_case{"(p U q) | (p W r)", "p W (q | r)"},
            rewrite_case{"(p U q) | G p", "p W q"},
            rewrite_case{"G p | (p U q)", "p W q"},
            rewrite_case{"(q R p) | (r R p)", "(q | r) R p"},
            rewrite_case{"(q M p) | G p", "q R p"},
            rewrite_case{"G p | (q M p)", "Gp | (q M p)"},
            rewrite_case{"(q U p) & (r U p)", "(q & r) U p"},
            rewrite_case{"(q W p) & F p", "q U p"},
            rewrite_case{"(p R q) & (p R r)", "p R (q & r)"},
            rewrite_case{"(p R q) & F p", "p M q"},
            rewrite_case{"F p & (p R q)", "p M q"},
            rewrite_case{"F p & (q W p)", "q U p"},
            // Each family keeps its operator until an operand of the other
            // kind (or the absorbed unop) turns it.
            rewrite_case{"(p W q) | (p W r)", "p W (q | r)"},
            rewrite_case{"(q M p) | (r M p)", "(q | r) M p"},
            rewrite_case{"(q W p) & (r W p)", "(q & r) W p"},
            rewrite_case{"(p M q) & (p R r)", "p M (q & r)"},
            // The shared side is the left one of U and W under Or, the right
            // one under And, and the other way round for R and M.
            rewrite_case{"(p U q) | (r U q)", "(p U q) | (r U q)"},
            rewrite_case{"(q R p) | (q R r)", "(q R p) | (q R r)"},
            // Every match of a scan is merged, not only the first one.
            rewrite_case{"G p | (p U q) | (p W r)", "(p W r) | (p W q)"},
            rewrite_case{"F p & (p R q) & (r U p)", "(r U p) & (p M q)"},
            rewrite_case{"(p U q) | (q R r) | G p | G r | (p U s)",
                         "(q R r) | (p W (q | s))"},
            rewrite_case{"r | (p U q) | X s | F t", "r | (p U q) | Xs | Ft"},
            rewrite_case{"F a | b | F c", "b | F(a | c)"},
            // The true constant is made at start-up (the default label of
            // explicit formula automata), so it precedes every proposition.
            rewrite_case{"p & true", "1 & p"},
            rewrite_case{"!p U (q R false)", "0"}));

    TEST(basic_reductions, merged_operands_follow_their_creation_order)
    {
      // U nodes are merged during the walk over the operands, the X group
      // and then the F group after it: new nodes in that order, behind the
      // operands that were kept.
      owned in = hold("(a U b) | (a U c) | G e | F f | F g | X h | X i | j");
      owned out(apply_basic_reductions(in.get()));
      EXPECT_EQ(formula_text(out.get()),
                "Ge | j | (a U (b | c)) | X(h | i) | F(f | g)");
    }

    TEST(basic_reductions, timed_until_and_release_absorb_constants)
    {
      std::string le = "x<=5";
      owned until(tbinop::intern(tbinop::TU_LEQ, le, read("p"),
                                 read("q R false")));
      owned u(apply_basic_reductions(until.get()));
      EXPECT_EQ(u.get(), constant::false_node());

      std::string gt = "y>3";
      owned release(tbinop::intern(tbinop::TSR_GT, gt, read("p"),
                                   read("X true")));
      owned r(apply_basic_reductions(release.get()));
      EXPECT_EQ(r.get(), constant::true_node());

      // A true right operand does not absorb an until, nor false a release.
      std::string le2 = "x<=5";
      owned kept(tbinop::intern(tbinop::TSU_LEQ, le2, read("F X p"),
                                read("true")));
      owned k(apply_basic_reductions(kept.get()));
      std::string le3 = "x<=5";
      owned want(tbinop::intern(tbinop::TSU_LEQ, le3, read("X F p"),
                                read("true")));
      EXPECT_TRUE(same_node(k.get(), want.get()));
    }

    TEST(basic_reductions, timed_next_operand_is_left_alone)
    {
      std::string spec = "x<=5";
      owned in(timed_next::intern(
          tbinop::intern(tbinop::TU_LEQ, spec, read("p"), read("F false"))));
      owned out(apply_basic_reductions(in.get()));
      EXPECT_EQ(out.get(), in.get());
    }

    TEST(basic_reductions_death, automaton_operators_are_rejected)
    {
      owned in(automatop::intern(std::make_shared<nfa>(),
                                 new automatop::vec{read("p")}, false));
      EXPECT_DEATH(apply_basic_reductions(in.get()),
                   vesk::test::failed_assertion(
                     "basicreduce.cc",
                     "!\"automaton operators are not reduced\""));
    }

    TEST(basic_reductions, shape_predicates)
    {
      owned gf = hold("G F p");
      owned fg = hold("F G p");
      owned gg = hold("G G p");
      EXPECT_TRUE(is_GF(gf.get()));
      EXPECT_FALSE(is_GF(fg.get()));
      EXPECT_TRUE(is_FG(fg.get()));
      EXPECT_FALSE(is_FG(gf.get()));
      EXPECT_FALSE(is_GF(gg.get()));
      EXPECT_FALSE(is_FG(constant::true_node()));
    }

    TEST(basic_reductions, rules_keep_meaning_and_leak_nothing)
    {
      std::mt19937 gen(1);
      std::vector<std::string> names{"p", "q", "r"};
      std::size_t live = live_nodes();
      formula_generator random(gen, names, false);
      int changed = 0;
      for (int i = 0; i < 1500; ++i)
        {
          owned f(random.make(4));
          owned nnf(to_negative_normal_form(f.get(), false));
          owned out(apply_basic_reductions(nnf.get()));
          changed += out.get() != nnf.get();
          ASSERT_TRUE(equivalent_on_random_words(nnf.get(), out.get(), gen,
                                                 names))
            << nnf->debug_text() << "\n  gave " << out->debug_text();
        }
      EXPECT_GT(changed, 100);
      EXPECT_EQ(live_nodes(), live);
    }
  }
}
