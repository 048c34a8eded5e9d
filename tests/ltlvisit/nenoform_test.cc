/*
 * Checks to_negative_normal_form. It pushes negations down through dual pairs: U and R, W and M, F
 * and G, Xor and Equiv, And and Or, and each timed operator and its dual. The table compares
 * printed text. The other tests compare nodes with same_node and cover the second argument, which
 * asks for the form of the negated input. Finish, clock atoms and automaton operators keep their
 * Not or flip a flag instead. A random test checks meaning, consistency between the two ways of
 * negating, and that no nodes leak.
 */
#include "ltlvisit/nenoform.hh"

#include "reduce_test_support.hh"

#include <gtest/gtest.h>

namespace vesk::ltl
{
  namespace
  {
    using namespace test;

    class negative_normal_form : public ::testing::TestWithParam<rewrite_case>
    {
    };

    TEST_P(negative_normal_form, rewrites_to_expected_text)
    {
      owned in = hold(GetParam().input);
      // With false the formula itself is normalised, not its negation.
      owned out(to_negative_normal_form(in.get(), false));
      EXPECT_TRUE(
          rewritten_as(out.get(), GetParam().input, GetParam().expected));
    }

    // Each entry gives an input and the text of the expected normal form, compared by
    // rewritten_as.
    INSTANTIATE_TEST_SUITE_P(
        table, negative_normal_form,
        ::testing::Values(
            rewrite_case{"!!p", "p"},
            rewrite_case{"!!!p", "!p"},
            rewrite_case{"!(p U q)", "!p R !q"},
            rewrite_case{"!(p R q)", "!p U !q"},
            rewrite_case{"!(p W q)", "!p M !q"},
            rewrite_case{"!(p M q)", "!p W !q"},
            rewrite_case{"!F p", "G!p"},
            rewrite_case{"!G p", "F!p"},
            rewrite_case{"!X p", "X!p"},
            rewrite_case{"!(p ^ q)", "p <=> q"},
            rewrite_case{"!(p <=> !!q)", "p ^ q"},
            rewrite_case{"!(p => q)", "p & !q"},
            rewrite_case{"p => q", "p => q"},
            rewrite_case{"!(!p => q)", "!p & !q"},
            rewrite_case{"!(p & (q | r))", "!p | (!q & !r)"},
            rewrite_case{"!true", "0"},
            // true is made at start-up, before every proposition.
            rewrite_case{"!(p | false)", "1 & !p"},
            rewrite_case{"!G (p => F !q)", "F(p & Gq)"}));

    TEST(negative_normal_form, negated_flag_negates_the_argument)
    {
      // Constants are single nodes, so the negated true can be checked by pointer against false.
      owned t(to_negative_normal_form(constant::true_node(), true));
      EXPECT_EQ(t.get(), constant::false_node());
      owned in = hold("p U (q & X !r)");
      owned out(to_negative_normal_form(in.get(), true));
      // Negating p U (q & X !r) turns U into R and & into |, and X !r into X r.
      owned want = hold("!p R (!q | X r)");
      EXPECT_TRUE(same_node(out.get(), want.get()));
    }

    TEST(negative_normal_form, timed_operators_turn_into_their_duals)
    {
      // Each entry pairs a timed operator with the dual its negation must become, under the same
      // spec.
      struct
      {
        tbinop::operation_kind op;
        const char* spec;
        tbinop::operation_kind dual;
      } cases[] = {
        {tbinop::TU_LEQ, "x<=5", tbinop::TR_LEQ},
        {tbinop::TR_GEQ, "x>=2", tbinop::TU_GEQ},
        {tbinop::TSU_LT, "z<7", tbinop::TSR_LT},
        {tbinop::TSR_GT, "y>3", tbinop::TSU_GT},
      };
      for (const auto& c : cases)
        {
          std::string spec = c.spec;
          owned t(tbinop::intern(c.op, spec, read("p"), read("F q")));
          owned neg(unop::intern(unop::Not, t->share()));
          owned out(to_negative_normal_form(neg.get(), false));
          std::string spec2 = c.spec;
          // The negation reaches F q and turns it into G !q, just as for untimed operators.
          owned want(tbinop::intern(c.dual, spec2, read("!p"), read("G !q")));
          EXPECT_TRUE(same_node(out.get(), want.get())) << c.spec;
          // The dual keeps the spec text as written, so only the operator kind changes.
          EXPECT_EQ(static_cast<tbinop*>(out.get())->spec_text(), c.spec);

          // Without negation the node is rebuilt as it was.
          owned same(to_negative_normal_form(t.get(), false));
          // With nothing to change, interning hands back the existing node.
          EXPECT_EQ(same.get(), t.get());
        }
    }

    TEST(negative_normal_form, negation_passes_through_timed_next)
    {
      std::string spec = "x<=5";
      owned in(unop::intern(
          unop::Not, timed_next::intern(tbinop::intern(
                         tbinop::TU_LEQ, spec, read("p"), read("q")))));
      owned out(to_negative_normal_form(in.get(), false));
      std::string spec2 = "x<=5";
      owned want(timed_next::intern(
          tbinop::intern(tbinop::TR_LEQ, spec2, read("!p"), read("!q"))));
      // The negation goes through timed next: TU_LEQ becomes TR_LEQ with both operands negated.
      EXPECT_TRUE(same_node(out.get(), want.get()));
    }

    TEST(negative_normal_form, negated_finish_keeps_its_not)
    {
      owned in(unop::intern(unop::Not,
                            unop::intern(unop::Finish, read("!!p"))));
      // The !!p under Finish is still cleaned to p, while the Not above Finish stays.
      owned out(to_negative_normal_form(in.get(), false));
      owned want(unop::intern(unop::Not, unop::intern(unop::Finish, read("p"))));
      EXPECT_TRUE(same_node(out.get(), want.get()));
    }

    TEST(negative_normal_form, negated_clock_atoms_keep_their_not)
    {
      std::string spec = "x<=5";
      owned t(tbinop::intern(tbinop::TU_LEQ, spec, read("p"), read("q")));
      // The constraint and reset atoms exist only after a clock is allocated.
      static_cast<tbinop*>(t.get())->allocate_clock();
      owned cc(static_cast<tbinop*>(t.get())->constraint_formula());
      owned reset(static_cast<tbinop*>(t.get())->reset_formula());
      for (formula* atom : {cc.get(), reset.get()})
        {
          owned neg(unop::intern(unop::Not, atom->share()));
          owned out(to_negative_normal_form(neg.get(), false));
          // A Not over a clock atom is already in normal form, so the same node comes back.
          EXPECT_EQ(out.get(), neg.get());
          owned plain(to_negative_normal_form(atom, true));
          // Asking for the negation through the flag gives the very same node as normalising the
          // explicit Not.
          EXPECT_EQ(plain.get(), neg.get());
        }
    }

    TEST(negative_normal_form, automaton_operator_keeps_its_polarity)
    {
      auto automaton = std::make_shared<nfa>();
      // Every node built here shares one nfa, so nodes with equal operands and polarity can be
      // compared with same_node.
      auto make = [&automaton](const char* operand, bool negated) {
        return owned(automatop::intern(
            automaton, new automatop::vec{read(operand)}, negated));
      };
      owned negated = make("p", true);
      owned plain = make("p", false);

      // !A(p) stays as it is, and the operands are normalised un-negated.
      owned same(to_negative_normal_form(negated.get(), false));
      EXPECT_TRUE(same_node(same.get(), negated.get()));
      owned inner = make("!!p", true);
      owned cleaned(to_negative_normal_form(inner.get(), false));
      // The !!p inside the operand is cleaned to p, which gives back the same node as negated.
      EXPECT_TRUE(same_node(cleaned.get(), negated.get()));

      // A negation above flips the flag either way.
      owned not_negated(unop::intern(unop::Not, negated->share()));
      // A Not over the negated operator cancels its flag, giving the plain operator.
      owned out(to_negative_normal_form(not_negated.get(), false));
      EXPECT_TRUE(same_node(out.get(), plain.get()));
      owned flipped(to_negative_normal_form(plain.get(), true));
      EXPECT_TRUE(same_node(flipped.get(), negated.get()));
    }

    TEST(negative_normal_form, rewriting_keeps_meaning_and_leaks_nothing)
    {
      std::mt19937 gen(7);
      std::vector<std::string> names{"p", "q", "r"};
      std::size_t live = live_nodes();
      formula_generator random(gen, names, true);
      for (int i = 0; i < 300; ++i)
        {
          owned f(random.make(4));
          owned pos(to_negative_normal_form(f.get(), false));
          owned neg(to_negative_normal_form(f.get(), true));
          owned not_f(unop::intern(unop::Not, f->share()));
          ASSERT_TRUE(equivalent_on_random_words(f.get(), pos.get(), gen,
                                                 names))
            << f->debug_text();
          ASSERT_TRUE(equivalent_on_random_words(not_f.get(), neg.get(), gen,
                                                 names))
            << f->debug_text();
          // Normalising Not f without the flag must reach the same node as normalising f with the
          // flag.
          owned via_not(to_negative_normal_form(not_f.get(), false));
          EXPECT_EQ(via_not.get(), neg.get());
        }
      // Every owned holder has been released by here, so the live count must be back to its start.
      EXPECT_EQ(live_nodes(), live);
    }
  }
}
