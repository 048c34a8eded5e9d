/*
 * Tests simplify_into_f_g, which turns true U p and p M true into Fp and false R p and p W false
 * into Gp, including inside X, =>, ^ and timed operands. Any other placement of the constant, as
 * in p U true, is kept. A randomized test checks that meaning is kept and no node leaks.
 */
#include "ltlvisit/simpfg.hh"

#include "reduce_test_support.hh"

#include <gtest/gtest.h>

namespace vesk::ltl
{
  namespace
  {
    using namespace test;

    class simplify_f_g : public ::testing::TestWithParam<rewrite_case>
    {
    };

    TEST_P(simplify_f_g, rewrites_to_expected_text)
    {
      owned in = hold(GetParam().input);
      owned out(simplify_into_f_g(in.get()));
      EXPECT_TRUE(
          rewritten_as(out.get(), GetParam().input, GetParam().expected));
    }

    // The ^ row is compared by structure through rewritten_as, so its spacing need not match the
    // printed form.
    INSTANTIATE_TEST_SUITE_P(
        table, simplify_f_g,
        ::testing::Values(
            rewrite_case{"true U p", "Fp"},
            rewrite_case{"false R p", "Gp"},
            rewrite_case{"p W false", "Gp"},
            rewrite_case{"p M true", "Fp"},
            rewrite_case{"p U true", "p U 1"},
            rewrite_case{"false W p", "0 W p"},
            rewrite_case{"true M p", "1 M p"},
            rewrite_case{"X (true U (false R p))", "XFGp"},
            rewrite_case{"(true U p) => (q W false)", "Fp => Gq"},
            rewrite_case{"(true U p) ^ q", "F p ^ q"}));

    TEST(simplify_f_g, operands_of_timed_nodes_are_rewritten)
    {
      std::string spec = "y>3";
      // Both operands of the timed binary node under the timed next are rewritten, while the timed
      // wrapper and its spec stay.
      owned in(timed_next::intern(tbinop::intern(
          tbinop::TSR_GT, spec, read("true U p"), read("q W false"))));
      owned out(simplify_into_f_g(in.get()));
      std::string spec2 = "y>3";
      owned want(timed_next::intern(
          tbinop::intern(tbinop::TSR_GT, spec2, read("F p"), read("G q"))));
      EXPECT_TRUE(same_node(out.get(), want.get()));
    }

    // Each of 300 random formulas is compared with its rewrite on the default 40 random lassos.
    TEST(simplify_f_g, rewriting_keeps_meaning_and_leaks_nothing)
    {
      std::mt19937 gen(11);
      std::vector<std::string> names{"p", "q", "r"};
      std::size_t live = live_nodes();
      formula_generator random(gen, names, true);
      for (int i = 0; i < 300; ++i)
        {
          owned f(random.make(4));
          owned out(simplify_into_f_g(f.get()));
          ASSERT_TRUE(equivalent_on_random_words(f.get(), out.get(), gen,
                                                 names))
            << f->debug_text();
        }
      EXPECT_EQ(live_nodes(), live);
    }
  }
}
