/*
 * Checks tgba_union, which accepts the words of either operand. A fresh initial state, printed
 * "initial", has the transitions of both operands' initial states. Every other state is a state of
 * one operand, tagged with its side. Acceptance variables of both operands form one set of
 * conditions, and transitions leaving operand states gain the conditions only the other operand
 * has. The tests release every state they obtain and check through live() what the operands still
 * hold. Death tests cover operands with different dictionaries and foreign states.
 */
#include "support/automata.hh"
#include "support/death.hh"
#include "support/lasso.hh"
#include "tgba/bdddict.hh"
#include "tgba/bddprint.hh"
#include "tgba/tgbaunion.hh"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace vesk;
using test::graph_automaton;

namespace
{
  using listed = test::listed_transition;

  // The fresh state lists every transition of the left initial state, then
  // every transition of the right one.
  TEST(tgba_union, fresh_state_lists_left_then_right_initial_transitions)
  {
    struct row
    {
      const char* name;
      std::vector<test::graph_edge> left;
      std::vector<test::graph_edge> right;
      std::vector<std::string> expected;
    };
    bdd_dict d;
    int owner;
    bdd a = test::prop_var(d, "a", &owner);
    // An operand given only {1, 1} has no transition leaving its initial state 0, so it adds
    // nothing to the fresh state.
    const row rows[] = {
      {"both_two", {{0, 1, a}, {0, 2, !a}}, {{0, 3, a}, {0, 4}},
       {"s1", "s2", "s3", "s4"}},
      {"right_has_none", {{0, 1, a}, {0, 2, !a}}, {{1, 1}},
       {"s1", "s2"}},
      {"left_has_none", {{1, 1}}, {{0, 3, a}, {0, 4}}, {"s3", "s4"}},
      {"neither", {{1, 1}}, {{1, 1}}, {}},
    };
    for (const row& r : rows)
      {
        graph_automaton l(&d, 0, r.left);
        graph_automaton rr(&d, 0, r.right);
        {
          tgba_union u(&l, &rr);
          state* i = u.initial_state();
          EXPECT_EQ(u.state_to_string(i), "initial");
          std::vector<std::string> dests;
          for (const listed& x : test::transitions_from(u, i))
            dests.push_back(x.dest);
          EXPECT_EQ(dests, r.expected) << r.name;
          i->release();
        }
        // Once the union is gone and every state is released, neither operand holds a state.
        EXPECT_EQ(l.live(), 0) << r.name;
        EXPECT_EQ(rr.live(), 0) << r.name;
      }
    d.release_all_vars_of(&owner);
  }

  TEST(tgba_union, language_is_the_union)
  {
    // Both operands may use c1, or they may use different variables, such as c1 and c2 alone.
    static const std::vector<std::vector<std::string>> choices = {
      {}, {"c1"}, {"c2"}, {"c1", "c2"}};
    std::mt19937 gen(99);
    test::word_agreement total;
    for (int round = 0; round < 60; ++round)
      {
        bdd_dict d;
        test::random_graph_shape ls;
        ls.states = 1 + gen() % 4;
        ls.acceptance = choices[gen() % 4];
        auto l = test::random_graph_automaton(gen, d, ls);
        test::random_graph_shape rs;
        rs.states = 1 + gen() % 4;
        rs.acceptance = choices[gen() % 4];
        // Both operands share d, which the constructor requires.
        auto r = test::random_graph_automaton(gen, d, rs);
        {
          tgba_union u(l.get(), r.get());
          // The expected verdict is the disjunction of the two operands' verdicts.
          auto either = [&l, &r](const test::lasso_word& w) {
            return test::accepts(l.get(), w) || test::accepts(r.get(), w);
          };
          test::word_agreement a =
            test::compare_on_random_words(gen, &u, 12, either);
          EXPECT_EQ(a.disagreements, 0) << "round " << round;
          total += a;
        }
        EXPECT_EQ(l->live(), 0);
        EXPECT_EQ(r->live(), 0);
      }
    // Both thresholds make sure accepted and rejected words were both tested.
    EXPECT_GT(total.accepted, 50);
    EXPECT_GT(total.rejected, 50);
  }

  // Left condition a, right condition b: each operand's transitions carry
  // the other's condition too; the fresh state's transitions keep theirs.
  TEST(tgba_union, acceptance_of_distinct_conditions)
  {
    bdd_dict d;
    // One owner per operand, so each variable is handed to the automaton that uses it.
    int lo, ro;
    bdd ca = test::acc_var(d, "ca", &lo);
    bdd cb = test::acc_var(d, "cb", &ro);
    graph_automaton l(&d, 0, {{0, 1, bddtrue, ca}, {1, 1}}, ca, !ca);
    graph_automaton r(&d, 0, {{0, 1, bddtrue, cb}, {1, 1, bddtrue, cb}}, cb,
                      !cb);
    d.claim_all_vars_of(&lo, &l);
    d.claim_all_vars_of(&ro, &r);
    d.release_all_vars_of(&lo);
    d.release_all_vars_of(&ro);
    {
      tgba_union u(&l, &r);
      // Each union condition is one variable with the other negated, e.g. ma = ca & !cb.
      bdd ma = ca & !cb;
      bdd mb = cb & !ca;
      EXPECT_EQ(u.all_acceptance_conditions(), ma | mb);
      // The negated conditions are the cube in which neither variable holds.
      EXPECT_EQ(u.negated_acceptance_conditions(), (!ca) & !cb);
      EXPECT_EQ(u.number_of_acceptance_conditions(), 2u);
      state* i = u.initial_state();
      std::vector<listed> fresh = test::transitions_from(u, i);
      ASSERT_EQ(fresh.size(), 2u);
      // The fresh state's transitions keep their operand's marks and gain nothing.
      EXPECT_EQ(fresh[0].acc, ca);
      EXPECT_EQ(fresh[1].acc, cb);

      std::unique_ptr<tgba_succ_iterator> it(u.successors(i));
      it->to_first();
      state* l1 = it->destination();
      it->to_next();
      state* r1 = it->destination();
      it.reset();
      // s1 of the left has an unmarked loop: it carries cb only.
      EXPECT_EQ(test::transitions_from(u, l1), (std::vector<listed>{{"s1", bddtrue, mb}}));
      // s1 of the right carries cb: it gets ca too.
      EXPECT_EQ(test::transitions_from(u, r1),
                (std::vector<listed>{{"s1", bddtrue, ma | mb}}));
      l1->release();
      r1->release();
      i->release();
    }
    EXPECT_EQ(l.live(), 0);
    EXPECT_EQ(r.live(), 0);
  }

  // A variable of both operands is one condition of the union; an operand
  // without conditions has all of the other's on its transitions.
  TEST(tgba_union, shared_and_missing_conditions)
  {
    bdd_dict d;
    int owner;
    bdd c = test::acc_var(d, "c", &owner);
    bdd e = test::acc_var(d, "e", &owner);
    bdd mc = c & !e;
    bdd me = e & !c;
    // both uses the two conditions and only_c uses just c. Since c is shared, the union has two
    // conditions, not three.
    graph_automaton both(&d, 0, {{0, 0, bddtrue, mc}}, mc | me, (!c) & !e);
    graph_automaton only_c(&d, 0, {{0, 0, bddtrue, c}}, c, !c);
    graph_automaton none(&d, 0, {{0, 0}});
    {
      tgba_union u(&both, &only_c);
      EXPECT_EQ(u.all_acceptance_conditions(), mc | me);
      EXPECT_EQ(u.number_of_acceptance_conditions(), 2u);
      state* i = u.initial_state();
      std::unique_ptr<tgba_succ_iterator> it(u.successors(i));
      it->to_first();
      // The second transition of the fresh state leads into the right operand.
      it->to_next();
      state* right = it->destination();
      it.reset();
      // Right transitions carrying c keep it and gain e, which only the
      // left has.
      EXPECT_EQ(test::transitions_from(u, right), (std::vector<listed>{{"s0", bddtrue,
                                                          mc | me}}));
      right->release();
      i->release();
    }
    {
      tgba_union u(&none, &only_c);
      // none contributes no condition, so c alone is the union's.
      EXPECT_EQ(u.all_acceptance_conditions(), c);
      state* i = u.initial_state();
      std::unique_ptr<tgba_succ_iterator> it(u.successors(i));
      it->to_first();
      state* left = it->destination();
      it.reset();
      // none's unmarked loop gains c, the only condition, so none's runs can still be accepting.
      EXPECT_EQ(test::transitions_from(u, left), (std::vector<listed>{{"s0", bddtrue, c}}));
      left->release();
      i->release();
    }
    d.release_all_vars_of(&owner);
  }

  TEST(tgba_union, states_order_fresh_left_right)
  {
    bdd_dict d;
    graph_automaton l(&d, 0, {{0, 5}});
    graph_automaton r(&d, 0, {{0, 5}, {5, 6}});
    {
      tgba_union u(&l, &r);
      state* i = u.initial_state();
      state* j = u.initial_state();
      EXPECT_EQ(i->compare(j), 0);
      // The fresh state hashes to 0.
      EXPECT_EQ(i->hash_value(), 0u);
      std::unique_ptr<tgba_succ_iterator> it(u.successors(i));
      it->to_first();
      state* l5 = it->destination();
      it->to_next();
      state* r5 = it->destination();
      it.reset();
      // Equal parts in different operands: equal hashes, different states.
      EXPECT_EQ(l5->hash_value(), r5->hash_value());
      // States order as fresh, then left, then right; within a side they follow the operand's
      // order.
      EXPECT_LT(i->compare(l5), 0);
      EXPECT_LT(l5->compare(r5), 0);
      EXPECT_GT(r5->compare(l5), 0);
      EXPECT_GT(r5->compare(i), 0);
      state* copy = r5->duplicate();
      EXPECT_EQ(copy->compare(r5), 0);
      copy->release();
      // A left state whose operand state has no successor.
      std::unique_ptr<tgba_succ_iterator> none(u.successors(l5));
      none->to_first();
      EXPECT_TRUE(none->done());
      none.reset();
      // The fresh state projects to null on every automaton, the union itself included.
      EXPECT_EQ(u.projected_state(i, &u), nullptr);
      EXPECT_EQ(u.projected_state(i, &l), nullptr);
      // A right state projected onto r gives its wrapped state 5, which the caller releases;
      // projected onto l it gives null.
      state* p = u.projected_state(r5, &r);
      EXPECT_EQ(graph_automaton::number_of(p), 5);
      p->release();
      EXPECT_EQ(u.projected_state(r5, &l), nullptr);
      // Projecting onto the union gives an equal state that must be released.
      state* q = u.projected_state(l5, &u);
      EXPECT_EQ(q->compare(l5), 0);
      q->release();
      for (state* s : {i, j, l5, r5})
        s->release();
    }
    EXPECT_EQ(l.live(), 0);
    EXPECT_EQ(r.live(), 0);
  }

  TEST(tgba_union, condition_queries_of_the_fresh_state)
  {
    bdd_dict d;
    int owner;
    bdd a = test::prop_var(d, "a", &owner);
    bdd b = test::prop_var(d, "b", &owner);
    graph_automaton l(&d, 0, {{0, 1, a}});
    graph_automaton r(&d, 0, {{0, 1, b}});
    {
      tgba_union u(&l, &r);
      state* i = u.initial_state();
      // Both queries combine both operands' initial states: conditions are ORed, and the support
      // of a & b holds both variables.
      EXPECT_EQ(u.condition_union(i), a | b);
      EXPECT_EQ(u.condition_variables(i), bdd_support(a & b));
      i->release();
    }
    // Each operand's own caches keep one copy per query.
    EXPECT_EQ(l.live(), 2);
    EXPECT_EQ(r.live(), 2);
    d.release_all_vars_of(&owner);
  }

  TEST(tgba_union_death, contract_violations)
  {
    bdd_dict d;
    bdd_dict other;
    graph_automaton l(&d, 0, {{0, 0}});
    // Operands with different dictionaries trip an assertion in the constructor.
    graph_automaton r(&other, 0, {{0, 0}});
    EXPECT_DEATH({ tgba_union bad(&l, &r); },
                 test::failed_assertion_in("tgbaunion.cc",
                                           "tgba_union::tgba_union"));
    // An automaton may be united with itself.
    tgba_union u(&l, &l);
    state* foreign = l.initial_state();
    state* i = u.initial_state();
    // Each query with a state the union did not build trips an assertion in tgbaunion.cc;
    // projected_state fails on a different one.
    EXPECT_DEATH(i->compare(foreign),
                 test::failed_assertion("tgbaunion.cc", "o"));
    EXPECT_DEATH(u.successors(foreign),
                 test::failed_assertion("tgbaunion.cc", "s"));
    EXPECT_DEATH(u.state_to_string(foreign),
                 test::failed_assertion("tgbaunion.cc", "s"));
    EXPECT_DEATH(u.condition_union(foreign),
                 test::failed_assertion("tgbaunion.cc", "s"));
    EXPECT_DEATH(u.condition_variables(foreign),
                 test::failed_assertion("tgbaunion.cc", "s"));
    EXPECT_DEATH(u.projected_state(foreign, &l),
                 test::failed_assertion("tgbaunion.cc", "s2"));
    i->release();
    foreign->release();
  }
}
