/*
 * Tests syntactically_implies and syntactically_implies_negated in three ways: a parameterised
 * table of formula pairs read with hold, hand-built timed-operator cases, and a randomised
 * soundness check. The soundness test gathers every distinct subformula of random formulas with a
 * postfix visitor. Whenever either function claims a proof, it checks that implication on random
 * words. Formulas are kept in owned holders, so the live node count must end where it started.
 */
#include "ltlvisit/syntimpl.hh"

#include "ltlvisit/postfix.hh"
#include "reduce_test_support.hh"

#include <gtest/gtest.h>

#include <algorithm>

namespace vesk::ltl
{
  namespace
  {
    using namespace test;

    // One table row: the texts of both sides and whether a proof must be claimed; false means the
    // function must answer false, whatever the real semantics.
    struct implication_case
    {
      const char* f;
      const char* g;
      bool implied;

      // Lets gtest name a failing row, for example "p" -> "F p" proved.
      friend std::ostream&
      operator<<(std::ostream& os, const implication_case& c)
      {
        return os << '"' << c.f << "\" -> \"" << c.g << "\" "
                  << (c.implied ? "proved" : "not proved");
      }
    };

    class syntactic_implication
      : public ::testing::TestWithParam<implication_case>
    {
    };

    // Both sides are parsed fresh for each row and released by owned when the test body ends.
    TEST_P(syntactic_implication, answers_as_expected)
    {
      owned f = hold(GetParam().f);
      owned g = hold(GetParam().g);
      EXPECT_EQ(syntactically_implies(f.get(), g.get()), GetParam().implied);
    }

    INSTANTIATE_TEST_SUITE_P(
        table, syntactic_implication,
        ::testing::Values(
            implication_case{"p", "p", true},
            implication_case{"p", "true", true},
            implication_case{"false", "p", true},
            implication_case{"true", "p", false},
            implication_case{"p", "false", false},
            implication_case{"p", "p | q", true},
            implication_case{"p & q", "p", true},
            implication_case{"p | q", "p", false},
            implication_case{"p | q", "p | q | r", true},
            implication_case{"G p", "p", true},
            implication_case{"p", "F p", true},
            implication_case{"F p", "p", false},
            implication_case{"X p", "X (p | q)", true},
            implication_case{"X p", "p", false},
            implication_case{"true U q", "F q", true},
            implication_case{"p U q", "F q", false},
            implication_case{"p R q", "q", true},
            implication_case{"q", "p U q", true},
            implication_case{"G q", "false R q", true},
            implication_case{"G q", "p R q", true},
            implication_case{"p U q", "(p | r) U q", true},
            implication_case{"p M true", "F p", true},
            implication_case{"p M q", "F p", false},
            implication_case{"q W false", "G q", true},
            implication_case{"false R q", "G (q | r)", true},
            implication_case{"F p", "p M true", true},
            implication_case{"F p", "(p | r) M true", true},
            implication_case{"F p", "p M q", false},
            implication_case{"p R q", "(p | r) R q", true},
            implication_case{"!p", "!p", true},
            implication_case{"!p", "!q", false},
            // Operand-wise implication holds only for operators monotone in
            // both operands: false => q is true, p => q is not.
            implication_case{"false => q", "p => q", false},
            implication_case{"p ^ q", "p ^ (q | r)", false},
            implication_case{"p <=> q", "p <=> (q | r)", false}));

    // Constraints are never compared: x<=5 against x<=6 is not proved. Only the very same node
    // proves, either alone or as a disjunct of an Or.
    TEST(syntactic_implication, timed_operators_only_through_identity)
    {
      std::string a = "x<=5";
      std::string b = "x<=6";
      owned t(tbinop::intern(tbinop::TU_LEQ, a, read("p"), read("q")));
      owned t2(tbinop::intern(tbinop::TU_LEQ, b, read("p"), read("q")));
      // t->share() hands the Or its own reference, so t and t_or_p can each release theirs.
      owned t_or_p(multop::intern(multop::Or, t->share(), read("p")));
      EXPECT_FALSE(syntactically_implies(t.get(), t2.get()));
      EXPECT_TRUE(syntactically_implies(t.get(), t.get()));
      EXPECT_TRUE(syntactically_implies(t.get(), t_or_p.get()));
    }

    // The third argument picks the negated side: false checks !f => g, true checks f => !g. For
    // example, with p and p and false, !p => p is not proved, while p => !!p is proved with true.
    TEST(syntactic_implication, negated_variant_normalises_both_sides)
    {
      owned p = hold("p");
      owned not_p = hold("!p");
      EXPECT_FALSE(syntactically_implies_negated(p.get(), p.get(), false));
      EXPECT_TRUE(syntactically_implies_negated(p.get(), not_p.get(), true));
      owned f = hold("G p");
      owned g = hold("F !p");
      // !G p is F !p once normalised.
      EXPECT_TRUE(syntactically_implies_negated(f.get(), g.get(), false));
      owned h = hold("p => q");
      owned k = hold("p & !q");
      // !(p => q) normalises to p & !q, so it implies k; with true, p & !q implies !(p => q).
      EXPECT_TRUE(syntactically_implies_negated(h.get(), k.get(), false));
      EXPECT_TRUE(syntactically_implies_negated(k.get(), h.get(), true));
    }

    // Keeps each distinct node once, in postfix order, operands before parents. Pointer equality
    // removes a subformula that occurs twice as one node, so each pair at 139 is tried once.
    class subformula_collector : public postfix_visitor
    {
    public:
      void
      after_children_default(formula* node) override
      {
        if (std::find(nodes.begin(), nodes.end(), node) == nodes.end())
          nodes.push_back(node);
      }

      std::vector<formula*> nodes;
    };

    // Every proof is checked on random words, for pairs of subformulas of
    // random formulas (Xor, Implies and Equiv included).
    TEST(syntactic_implication, every_proof_is_sound)
    {
      // A fixed seed makes the formulas, words and counts repeatable.
      std::mt19937 gen(3);
      std::vector<std::string> names{"p", "q", "r"};
      // Taken before any formula is built, so the check at 169 covers every node made in the loop,
      // negations included.
      std::size_t live = live_nodes();
      formula_generator random(gen, names, true);
      int proved = 0;
      int proved_negated = 0;
      // 150 formulas of size 4. Every ordered pair of their subformulas is tried, including a node
      // with itself.
      for (int i = 0; i < 150; ++i)
        {
          owned f(random.make(4));
          subformula_collector c;
          f->dispatch(c);
          for (formula* a : c.nodes)
            for (formula* b : c.nodes)
              {
                if (syntactically_implies(a, b))
                  {
                    ++proved;
                    // Ten random words per proof; a counterexample stops the test and prints both
                    // formulas.
                    ASSERT_TRUE(implies_on_random_words(a, b, gen, names, 10))
                      << a->debug_text() << "\n  => " << b->debug_text();
                  }
                if (syntactically_implies_negated(a, b, false))
                  {
                    ++proved_negated;
                    // The negation is a new node; owned releases it before the next pair.
                    owned not_a(unop::intern(unop::Not, a->share()));
                    ASSERT_TRUE(
                        implies_on_random_words(not_a.get(), b, gen, names, 10))
                      << "!" << a->debug_text() << "\n  => " << b->debug_text();
                  }
                if (syntactically_implies_negated(a, b, true))
                  {
                    ++proved_negated;
                    owned not_b(unop::intern(unop::Not, b->share()));
                    ASSERT_TRUE(
                        implies_on_random_words(a, not_b.get(), gen, names, 10))
                      << a->debug_text() << "\n  => !" << b->debug_text();
                  }
              }
        }
      // Make sure the check was not vacuous.
      EXPECT_GT(proved, 1000);
      // The negated variant proves far less often, so its bar is lower.
      EXPECT_GT(proved_negated, 100);
      // Any reference left over by share or intern in the loop would show up here.
      EXPECT_EQ(live_nodes(), live);
    }
  }
}
