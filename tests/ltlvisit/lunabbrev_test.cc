#include "ltlvisit/lunabbrev.hh"

#include "ltlvisit/simpfg.hh"
#include "reduce_test_support.hh"

#include <gtest/gtest.h>

namespace vesk::ltl
{
  namespace
  {
    using namespace test;

    class logic_abbreviations : public ::testing::TestWithParam<rewrite_case>
    {
    };

    TEST_P(logic_abbreviations, rewrites_to_expected_text)
    {
      owned in = hold(GetParam().input);
      owned out(remove_logic_abbreviations(in.get()));
      EXPECT_TRUE(
          rewritten_as(out.get(), GetParam().input, GetParam().expected));
    }

    INSTANTIATE_TEST_SUITE_P(
        table, logic_abbreviations,
        ::testing::Values(
            rewrite_case{"p ^ q", "(p & !q) | (q & !p)"},
            rewrite_case{"p <=> q", "(p & q) | (!p & !q)"},
            rewrite_case{"p => q", "q | !p"},
            rewrite_case{"F (p => X q)", "F(Xq | !p)"},
            rewrite_case{"(p => q) U (r ^ p)",
                         "(!p | q) U ((r & !p) | (p & !r))"},
            rewrite_case{"G p R F q", "Gp R Fq"}));

    class ltl_abbreviations : public ::testing::TestWithParam<rewrite_case>
    {
    };

    TEST_P(ltl_abbreviations, rewrites_to_expected_text)
    {
      owned in = hold(GetParam().input);
      owned out(remove_ltl_abbreviations(in.get()));
      EXPECT_TRUE(
          rewritten_as(out.get(), GetParam().input, GetParam().expected));
    }

    INSTANTIATE_TEST_SUITE_P(
        table, ltl_abbreviations,
        ::testing::Values(
            rewrite_case{"F p", "1 U p"},
            rewrite_case{"G p", "0 R p"},
            rewrite_case{"X G F p", "X(0 R (1 U p))"},
            // F and G inside the operands of the logic operators go too.
            rewrite_case{"F p => G q", "(0 R q) | !(1 U p)"},
            rewrite_case{"p U q", "p U q"}));

    TEST(logic_abbreviations, untouched_formula_is_the_same_node)
    {
      owned in = hold("G (p U X q) | (r & F !p)");
      unsigned refs = static_cast<ref_formula*>(in.get())->reference_count();
      owned out(remove_logic_abbreviations(in.get()));
      EXPECT_EQ(out.get(), in.get());
      EXPECT_EQ(static_cast<ref_formula*>(in.get())->reference_count(),
                refs + 1);
    }

    // Xor and Equiv store their operands by address, so the expected texts
    // are built from the operands as stored (l and r below).
    TEST(logic_abbreviations, xor_creates_its_nodes_in_a_fixed_order)
    {
      owned in = hold("a ^ b");
      auto* node = static_cast<binop*>(in.get());
      std::string l = node->left_operand()->debug_text();
      std::string r = node->right_operand()->debug_text();
      owned out(remove_logic_abbreviations(in.get()));
      // !l, r & !l, !r, l & !r: the first conjunction is older, so it is
      // the first operand of the disjunction.
      EXPECT_EQ(out->debug_text(),
                "multop(Or, multop(And, " + r + ", unop(Not, " + l
                    + ")), multop(And, " + l + ", unop(Not, " + r + ")))");
    }

    TEST(logic_abbreviations, equiv_creates_its_nodes_in_a_fixed_order)
    {
      owned in = hold("a <=> b");
      auto* node = static_cast<binop*>(in.get());
      std::string l = node->left_operand()->debug_text();
      std::string r = node->right_operand()->debug_text();
      owned out(remove_logic_abbreviations(in.get()));
      // !r, !l, !l & !r, l & r.
      EXPECT_EQ(out->debug_text(),
                "multop(Or, multop(And, unop(Not, " + r + "), unop(Not, " + l
                    + ")), multop(And, AP(a), AP(b)))");
    }

    TEST(logic_abbreviations, operands_of_timed_nodes_are_rewritten)
    {
      owned p(prop("p"));
      owned q(prop("q"));
      std::string spec = "x<=5";
      owned in(tbinop::intern(tbinop::TU_LEQ, spec, read("p => q"),
                              read("G p")));
      owned next(timed_next::intern(in->share()));

      owned out(remove_ltl_abbreviations(next.get()));
      std::string spec2 = "x<=5";
      owned want(timed_next::intern(tbinop::intern(
          tbinop::TU_LEQ, spec2, read("!p | q"), read("false R p"))));
      EXPECT_TRUE(same_node(out.get(), want.get()));
    }

    // Nothing in this process has asked for the constants yet, so each is
    // made where the rewriting first needs it: after the operand it joins.
    TEST(ltl_abbreviations, operand_is_rewritten_before_the_constant)
    {
      owned in = hold("F (a => b) & G (c ^ d)");
      owned out(remove_ltl_abbreviations(in.get()));
      auto* m = static_cast<multop*>(out.get());
      ASSERT_EQ(m->operand_count(), 2u);
      // The true constant of F is made at start-up (the default label of
      // explicit formula automata): only the false of G shows the order.
      int checked = 0;
      for (unsigned i = 0; i < 2; ++i)
        {
          auto* b = static_cast<const binop*>(m->operand(i));
          if (b->left_operand() != constant::false_node())
            continue;
          ++checked;
          EXPECT_LT(b->right_operand()->serial(),
                    b->left_operand()->serial())
            << b->debug_text();
        }
      EXPECT_EQ(checked, 1);
    }

    TEST(logic_abbreviations, simplify_into_f_g_undoes_ltl_abbreviations)
    {
      owned in = hold("G (p U F q) & X (F G r | (s W t))");
      owned expanded(remove_ltl_abbreviations(in.get()));
      EXPECT_NE(expanded.get(), in.get());
      owned back(simplify_into_f_g(expanded.get()));
      EXPECT_EQ(back.get(), in.get());
    }

    TEST(logic_abbreviations, rewriting_keeps_meaning_and_leaks_nothing)
    {
      std::mt19937 gen(4);
      std::vector<std::string> names{"p", "q", "r"};
      std::size_t live = live_nodes();
      formula_generator random(gen, names, true);
      for (int i = 0; i < 300; ++i)
        {
          owned f(random.make(4));
          owned logic(remove_logic_abbreviations(f.get()));
          owned ltl(remove_ltl_abbreviations(f.get()));
          ASSERT_TRUE(equivalent_on_random_words(f.get(), logic.get(), gen,
                                                 names))
            << f->debug_text();
          ASSERT_TRUE(equivalent_on_random_words(f.get(), ltl.get(), gen,
                                                 names))
            << f->debug_text();
        }
      EXPECT_EQ(live_nodes(), live);
    }
  }
}
