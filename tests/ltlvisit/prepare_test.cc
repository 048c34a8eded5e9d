/*
 * Checks prepare_for_tableau and prepare_input. Their results must contain no Xor, Implies or
 * Equiv, must have negations only over atomic propositions, and must apply the reductions asked
 * for. ready_for_tableau walks a result to check that shape. A table compares printed results for
 * fixed inputs. A random test checks that prepare_input matches prepare_for_tableau with
 * opt_basic_rules and keeps the meaning of the formula.
 */
#include "ltlvisit/prepare.hh"

#include "ltlvisit/reduce.hh"
#include "reduce_test_support.hh"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace vesk::ltl
{
  namespace
  {
    using namespace test;

    // Whether the translators can take f as it is: no Xor, Implies or
    // Equiv anywhere, and negations on atoms only.
    bool
    ready_for_tableau(const formula* f)
    {
      if (auto* u = dynamic_cast<const unop*>(f))
        {
          if (u->operation() == unop::Not)
            return dynamic_cast<const atomic_prop*>(u->operand()) != nullptr;
          return ready_for_tableau(u->operand());
        }
      if (auto* b = dynamic_cast<const binop*>(f))
        {
          switch (b->operation())
            {
            case binop::Xor:
            case binop::Implies:
            case binop::Equiv:
              return false;
            default:
              // All other binary operators pass when both operands pass.
              return ready_for_tableau(b->left_operand())
                && ready_for_tableau(b->right_operand());
            }
        }
      if (auto* m = dynamic_cast<const multop*>(f))
        {
          for (unsigned i = 0; i < m->operand_count(); ++i)
            if (!ready_for_tableau(m->operand(i)))
              return false;
          return true;
        }
      // Any other kind of node, such as an atom or a constant, is accepted without looking inside.
      return true;
    }

    struct prepare_case
    {
      const char* input;
      // Passed to prepare_for_tableau as is; 0 asks for no reduction.
      unsigned reduce_options;
      const char* expected;

      // gtest prints a failing parameter through this, so a failure names its case.
      friend std::ostream&
      operator<<(std::ostream& os, const prepare_case& c)
      {
        return os << '"' << c.input << "\" with " << c.reduce_options
                  << " -> \"" << c.expected << '"';
      }
    };

    class prepare_for_tableau_table
      : public ::testing::TestWithParam<prepare_case>
    {
    };

    TEST_P(prepare_for_tableau_table, rewrites_to_expected_text)
    {
      const prepare_case& c = GetParam();
      owned in = hold(c.input);
      owned out(prepare_for_tableau(in.get(), c.reduce_options));
      EXPECT_TRUE(rewritten_as(out.get(), c.input, c.expected));
    }

    // Without options nothing is reduced; abbreviations and negations
    // above atoms always go.
    INSTANTIATE_TEST_SUITE_P(
        table, prepare_for_tableau_table,
        ::testing::Values(
            prepare_case{"!(p => X q)", 0, "p & X!q"},
            prepare_case{"!(p => X q)", opt_basic_rules, "p & X!q"},
            prepare_case{"X p & X q", 0, "Xp & Xq"},
            prepare_case{"X p & X q", opt_basic_rules, "X(p & q)"},
            prepare_case{"!G (p U q)", 0, "F(!p R !q)"}));

    // The program's input is the basic-rule reduction, with every
    // abbreviation removed, and keeps the meaning of the formula; the
    // caller's reference stays with the caller and nothing leaks.
    TEST(prepare_input, keeps_meaning_and_leaks_nothing)
    {
      std::mt19937 gen(7);
      std::vector<std::string> names{"p", "q", "r"};
      std::size_t live = live_nodes();
      formula_generator random(gen, names, true);
      int changed = 0;
      for (int i = 0; i < 400; ++i)
        {
          owned f(random.make(4));
          std::string before = f->debug_text();
          owned out(prepare_input(f.get()));
          owned tableau(prepare_for_tableau(f.get(), opt_basic_rules));
          // The input's text is unchanged, so preparing builds new nodes and leaves f as it was.
          EXPECT_EQ(f->debug_text(), before);
          // Counts inputs that preparation really changed; the check that follows needs more than
          // 100 of the 400.
          changed += out.get() != f.get();
          ASSERT_TRUE(ready_for_tableau(out.get())) << out->debug_text();
          // prepare_input must give the very node that prepare_for_tableau gives with
          // opt_basic_rules.
          ASSERT_TRUE(same_node(out.get(), tableau.get()));
          ASSERT_TRUE(equivalent_on_random_words(f.get(), out.get(), gen,
                                                 names))
            << f->debug_text() << "\n  gave " << out->debug_text();
        }
      EXPECT_GT(changed, 100);
      EXPECT_EQ(live_nodes(), live);
    }
  }
}
