/*
 * Tests conversion between Boolean formulas and BDDs through a bdd_dict. bdd_of_formula turns
 * Boolean connectives into BDD operations and gives each atomic proposition, and each subformula
 * it does not break down, a proposition variable held by a given owner. formula_of_bdd turns a BDD
 * back into a disjunction of cubes. A fixture keeps every formula a test builds, and at teardown
 * it releases the variables of both owner tokens before the formulas. A seeded random round trip
 * checks that converting back keeps the truth table over five propositions and gives the same BDD
 * again. Death tests expect assertions on variables that are not propositions and on operators
 * with no Boolean meaning.
 */
#include "tgba/formula2bdd.hh"

#include "ltlast/allnodes.hh"
#include "parser/default_environment.hh"
#include "support/death.hh"
#include "tgba/bdddict.hh"

#include "support/formulas.hh"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{
  using namespace vesk::ltl;
  using vesk::bdd_dict;
  using vesk::bdd_of_formula;
  using vesk::formula_of_bdd;

  using vesk::test::prop;

  // Wraps f in a Not node, taking the reference it is given, so callers pass share() and keep the
  // reference the fixture releases.
  formula*
  neg(formula* f)
  {
    return unop::intern(unop::Not, f);
  }

  // Holds the formulas a test builds and gives their references back.
  class formula2bdd : public testing::Test
  {
  protected:
    // Releases the dictionary variables of both owner tokens first, then one reference for each
    // formula given to keep.
    ~formula2bdd() override
    {
      d.release_all_vars_of(&owner);
      d.release_all_vars_of(&other);
      for (formula* f : kept)
        f->release();
    }

    // Records f for release at teardown and returns it unchanged, so a formula can be built and
    // kept in one expression.
    formula*
    keep(formula* f)
    {
      kept.push_back(f);
      return f;
    }

    std::vector<formula*> kept;
    bdd_dict d;
    // Only the addresses matter: they are the owner tokens under which the dictionary holds
    // variables.
    int owner = 0, other = 0;
  };

  TEST_F(formula2bdd, boolean_connectives_become_bdd_operations)
  {
    formula* a = keep(prop("a"));
    formula* b = keep(prop("b"));
    formula* f = keep(multop::intern(multop::And, a->share(),
                                     neg(b->share())));
    // Converting registers a and b in var_map as a side effect; the And and Not nodes get no
    // variable of their own.
    bdd r = bdd_of_formula(f, &d, &owner);
    EXPECT_EQ(d.var_map.size(), 2u);
    int va = d.var_map.at(a);
    int vb = d.var_map.at(b);
    EXPECT_TRUE(r == (bdd_ithvar(va) & bdd_nithvar(vb)));

    // A second owner reuses the variables already made, so the BDD is identical and var_map stays
    // at two entries while other now holds both.
    bdd again = bdd_of_formula(f, &d, &other);
    EXPECT_TRUE(again == r);
    EXPECT_EQ(d.var_map.size(), 2u);
    EXPECT_TRUE(d.holds_proposition_var(a, &other));
    EXPECT_TRUE(d.holds_proposition_var(b, &other));

    struct row
    {
      formula* f;
      bdd expected;
    };
    // Each row's expected BDD is built from the same two variables: Implies maps to >>, Equiv to
    // biimp, Xor to ^, and the constants to bddtrue and bddfalse.
    const bdd x = bdd_ithvar(va), y = bdd_ithvar(vb);
    const std::vector<row> rows = {
      {keep(binop::intern(binop::Implies, a->share(), b->share())), x >> y},
      {keep(binop::intern(binop::Equiv, a->share(), b->share())),
       bdd_apply(x, y, bddop_biimp)},
      {keep(binop::intern(binop::Xor, a->share(), b->share())), x ^ y},
      {keep(multop::intern(multop::Or, neg(a->share()), b->share())),
       (!x) | y},
      {constant::true_node(), bddtrue},
      {constant::false_node(), bddfalse},
    };
    // Every row is converted under owner, so no new variables appear; a mismatch prints the
    // formula's text.
    for (const row& r : rows)
      EXPECT_TRUE(bdd_of_formula(r.f, &d, &owner) == r.expected)
        << r.f->debug_text();
  }

  TEST_F(formula2bdd, temporal_and_timed_subformulas_are_opaque)
  {
    formula* a = keep(prop("a"));
    formula* b = keep(prop("b"));
    // X a is not broken down: the whole subformula gets one variable, and a itself gets none.
    formula* xa = keep(unop::intern(unop::X, a->share()));
    bdd r = bdd_of_formula(xa, &d, &owner);
    EXPECT_EQ(d.var_map.size(), 1u);
    EXPECT_TRUE(r == bdd_ithvar(d.var_map.at(xa)));
    EXPECT_FALSE(d.var_map.count(a));
    // Releasing the owner's variables frees their numbers, so in the next part a, b and a U b are
    // numbered again from 0.
    d.release_all_vars_of(&owner);

    // Operands of U come first: a, b, then a U b.
    formula* u = keep(binop::intern(binop::U, a->share(), b->share()));
    bdd_of_formula(u, &d, &owner);
    EXPECT_EQ(d.var_map.at(a), 0);
    EXPECT_EQ(d.var_map.at(b), 1);
    EXPECT_EQ(d.var_map.at(u), 2);
    d.release_all_vars_of(&owner);

    std::string spec = "y<=5";
    // Keeps a reference to the timed until and casts it so its clock and derived formulas can be
    // reached.
    auto* t = static_cast<tbinop*>(
      keep(tbinop::intern(tbinop::TU_LEQ, spec, a->share(), b->share())));
    // The clock is allocated before the constraint and reset formulas are requested from t.
    t->allocate_clock();
    formula* cc = keep(t->constraint_formula());
    formula* rs = keep(t->reset_formula());
    formula* tn = keep(timed_next::intern(t->share()));
    // The heap vector is handed to multop::intern with one shared reference per operand, so the
    // kept formulas keep their own.
    multop::vec* v = new multop::vec{cc->share(), neg(rs->share()),
                                     tn->share(), t->share()};
    formula* f = keep(multop::intern(multop::And, v));
    bdd all = bdd_of_formula(f, &d, &owner);
    // The four conjuncts are each opaque and get one variable. Unlike U above, the timed until
    // registers neither a nor b.
    EXPECT_EQ(d.var_map.size(), 4u);
    for (formula* g : {cc, rs, tn, static_cast<formula*>(t)})
      EXPECT_TRUE(d.holds_proposition_var(g, &owner)) << g->debug_text();
    // Only the negated reset formula enters as bdd_nithvar; the other three are positive literals.
    EXPECT_TRUE(all == (bdd_ithvar(d.var_map.at(cc))
                        & bdd_nithvar(d.var_map.at(rs))
                        & bdd_ithvar(d.var_map.at(tn))
                        & bdd_ithvar(d.var_map.at(t))));
  }

  TEST_F(formula2bdd, contradictions_still_register_their_propositions)
  {
    formula* a = keep(prop("a"));
    // a Xor a is false under every assignment.
    formula* x = keep(binop::intern(binop::Xor, a->share(), a->share()));
    // The BDD collapses to bddfalse, yet the check below shows that a was still given a variable
    // held by owner.
    EXPECT_TRUE(bdd_of_formula(x, &d, &owner) == bddfalse);
    EXPECT_TRUE(d.holds_proposition_var(a, &owner));
  }

  TEST_F(formula2bdd, bdds_become_disjunctions_of_cover_cubes)
  {
    formula* a = keep(prop("a"));
    formula* b = keep(prop("b"));
    formula* c = keep(prop("c"));
    // Claiming a, b and c in this order makes their variables follow one another in the BDD order,
    // and the cubes below are read along that order.
    bdd x = bdd_ithvar(d.claim_proposition_var(a, &owner));
    bdd y = bdd_ithvar(d.claim_proposition_var(b, &owner));
    bdd z = bdd_ithvar(d.claim_proposition_var(c, &owner));

    struct row
    {
      bdd b;
      formula* expected;
    };
    // Expected formulas are compared by pointer, so each row relies on intern returning the one
    // existing node. Last row: the path with x true then y true gives the cube a & b, the path
    // with x false then z true gives !a & c, and the result is their Or.
    const std::vector<row> rows = {
      {bddtrue, constant::true_node()},
      {bddfalse, constant::false_node()},
      {x, a},
      {!y, keep(neg(b->share()))},
      {x | y, keep(multop::intern(multop::Or, a->share(), b->share()))},
      {(x & y) | ((!x) & z),
       keep(multop::intern(
         multop::Or,
         multop::intern(multop::And, neg(a->share()), c->share()),
         multop::intern(multop::And, a->share(), b->share())))},
    };
    for (const row& r : rows)
      {
        // formula_of_bdd returns a new reference, which is released after the check.
        formula* got = formula_of_bdd(r.b, &d);
        EXPECT_EQ(got, r.expected) << got->debug_text();
        got->release();
      }
  }

  // Truth value of a Boolean formula under an assignment of its
  // propositions, computed on the tree.
  bool
  evaluate(const formula* f, const std::map<const formula*, bool>& values)
  {
    // A constant counts as true only when value() is 1.
    if (auto* k = dynamic_cast<const constant*>(f))
      return k->value() == 1;
    if (dynamic_cast<const atomic_prop*>(f))
      return values.at(f);
    // Any unop is taken as a negation, since only Boolean formulas reach this function.
    if (auto* u = dynamic_cast<const unop*>(f))
      return !evaluate(u->operand(), values);
    if (auto* b = dynamic_cast<const binop*>(f))
      {
        bool l = evaluate(b->left_operand(), values);
        bool r = evaluate(b->right_operand(), values);
        switch (b->operation())
          {
          case binop::Xor:
            return l != r;
          case binop::Implies:
            return !l || r;
          case binop::Equiv:
            return l == r;
          default:
            break;
          }
      }
    // Stops at the first operand that differs from the neutral outcome. For And, the first false
    // operand gives false; for Or, the first true one gives true; otherwise the result is true for
    // And and false for Or.
    if (auto* m = dynamic_cast<const multop*>(f))
      {
        bool is_and = m->operation() == multop::And;
        for (unsigned i = 0; i < m->operand_count(); ++i)
          if (evaluate(m->operand(i), values) != is_and)
            return !is_and;
        return is_and;
      }
    // Reached for other binop kinds and for any node that is not a constant, proposition, unop or
    // multop.
    ADD_FAILURE() << "not Boolean: " << f->debug_text();
    return false;
  }

  // Returns a random Boolean formula over props, nested at most depth levels, owning one
  // reference.
  formula*
  random_boolean(std::mt19937& gen, const std::vector<formula*>& props,
                 int depth)
  {
    // At depth 0 or below only cases 0 and 1 can come up, so recursion always ends in a leaf.
    // Otherwise cases 0 and 1 give a leaf, 2 a negation, 3 and 4 an And or Or, and 5 to 7 a binary
    // operator.
    std::uniform_int_distribution<int> pick(0, depth <= 0 ? 1 : 7);
    std::uniform_int_distribution<int> which(0, props.size() - 1);
    switch (pick(gen))
      {
      case 0:
      case 1:
        // About one leaf in twenty is a constant; the parity of a proposition index picks true or
        // false.
        if (std::uniform_int_distribution<int>(0, 19)(gen) == 0)
          return which(gen) % 2 ? constant::true_node()
                                : constant::false_node();
        return props[which(gen)]->share();
      case 2:
        return neg(random_boolean(gen, props, depth - 1));
      case 3:
      case 4:
        {
          auto* v = new multop::vec;
          int n = std::uniform_int_distribution<int>(2, 3)(gen);
          for (int i = 0; i < n; ++i)
            v->push_back(random_boolean(gen, props, depth - 1));
          // A fresh draw from pick, by its parity, chooses And or Or for the 2 or 3 operands.
          return multop::intern(pick(gen) % 2 ? multop::And : multop::Or, v);
        }
      default:
        {
          binop::operation_kind ops[] = {binop::Xor, binop::Implies,
                                         binop::Equiv};
          formula* l = random_boolean(gen, props, depth - 1);
          formula* r = random_boolean(gen, props, depth - 1);
          // The operator comes from a proposition index modulo 3. With five propositions the
          // indices 0 and 3 give Xor, 1 and 4 give Implies, and 2 gives Equiv.
          return binop::intern(ops[which(gen) % 3], l, r);
        }
      }
  }

  bool
  is_literal(const formula* f)
  {
    // A literal is a proposition or the negation of one.
    if (dynamic_cast<const atomic_prop*>(f))
      return true;
    auto* u = dynamic_cast<const unop*>(f);
    return u && u->operation() == unop::Not
           && dynamic_cast<const atomic_prop*>(u->operand());
  }

  bool
  is_cube(const formula* f)
  {
    // true counts as the empty cube; otherwise only an And whose every operand is a literal
    // qualifies.
    if (is_literal(f) || f == constant::true_node())
      return true;
    auto* m = dynamic_cast<const multop*>(f);
    if (!m || m->operation() != multop::And)
      return false;
    for (unsigned i = 0; i < m->operand_count(); ++i)
      if (!is_literal(m->operand(i)))
        return false;
    return true;
  }

  bool
  is_sum_of_cubes(const formula* f)
  {
    // false counts as the empty sum. A single cube qualifies, and so does an Or whose operands are
    // all cubes, one level deep.
    if (f == constant::false_node() || is_cube(f))
      return true;
    auto* m = dynamic_cast<const multop*>(f);
    if (!m || m->operation() != multop::Or)
      return false;
    for (unsigned i = 0; i < m->operand_count(); ++i)
      if (!is_cube(m->operand(i)))
        return false;
    return true;
  }

  TEST_F(formula2bdd, round_trip_keeps_the_function_of_random_formulas)
  {
    std::vector<formula*> props;
    for (const char* name : {"p0", "p1", "p2", "p3", "p4"})
      props.push_back(keep(prop(name)));
    // The fixed seed makes the 300 formulas the same on every run.
    std::mt19937 gen(20261214);
    for (int round = 0; round < 300; ++round)
      {
        formula* f = random_boolean(gen, props, 4);
        bdd b = bdd_of_formula(f, &d, &owner);
        formula* g = formula_of_bdd(b, &d);
        ASSERT_TRUE(is_sum_of_cubes(g)) << g->debug_text();
        // The 32 values of bits cover every assignment of the five propositions; bit i sets
        // props[i]. For example, bits 5 sets p0 and p2 and clears the rest.
        for (int bits = 0; bits < 32; ++bits)
          {
            std::map<const formula*, bool> values;
            for (int i = 0; i < 5; ++i)
              values[props[i]] = bits & (1 << i);
            ASSERT_EQ(evaluate(f, values), evaluate(g, values))
              << f->debug_text() << "\n" << g->debug_text();
          }
        // Encoding the cover again must give back b exactly, since a function has only one BDD
        // here.
        ASSERT_TRUE(bdd_of_formula(g, &d, &owner) == b);
        // f and g were not kept, so each round releases them itself.
        g->release();
        f->release();
      }
  }

  TEST_F(formula2bdd, only_proposition_variables_convert_back)
  {
    formula* a = keep(prop("a"));
    int acc = d.claim_acceptance_var(a, &owner);
    // An acceptance variable has no entry in var_formula_map, so converting it back fails the
    // assertion named here.
    EXPECT_DEATH(formula_of_bdd(bdd_ithvar(acc), &d),
                 vesk::test::failed_assertion(
                   "formula2bdd.cc", "isi != d->var_formula_map.end()"));
    // Anonymous variables have no formula either, and a negated one hits the same assertion.
    int anon = d.claim_anonymous_vars(1, &owner);
    EXPECT_DEATH(formula_of_bdd(!bdd_ithvar(anon), &d),
                 vesk::test::failed_assertion(
                   "formula2bdd.cc", "isi != d->var_formula_map.end()"));
  }

  TEST_F(formula2bdd, operators_without_boolean_meaning_stop)
  {
    formula* a = keep(prop("a"));
    formula* fin = keep(unop::intern(unop::Finish, a->share()));
    // Finish is neither Boolean nor treated as an opaque atom, so conversion fails on the
    // unsupported-operator assertion.
    EXPECT_DEATH(bdd_of_formula(fin, &d, &owner),
                 vesk::test::failed_assertion("formula2bdd.cc",
                                              "!\"unsupported operator\""));
  }
}
