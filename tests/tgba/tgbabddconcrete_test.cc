/*
 * Tests symbolic automata whose states and transitions are BDDs. A factory declares state
 * variables and propositions, restricts the transition relation, marks acceptance and finishes the
 * encoding, in that order. tgba_bdd_concrete wraps the finished encoding with an initial state.
 * Random graph automata are encoded with one variable per state and checked against the original
 * on random lasso words; products are checked against the intersection of their operands. Fixture
 * tests check the encoding fields, dead-state removal, pruning, initial states, state_bdd
 * comparison, iteration split by acceptance and by variable order, and contract assertions.
 */
#include "support/automata.hh"
#include "support/death.hh"
#include "support/formulas.hh"
#include "support/lasso.hh"
#include "tgba/bdddict.hh"
#include "tgba/statebdd.hh"
#include "tgba/tgbabddconcrete.hh"
#include "tgba/tgbabddconcretefactory.hh"
#include "tgba/tgbabddconcreteproduct.hh"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace vesk;
using test::graph_automaton;

namespace
{
  // The two propositions every encoded automaton declares.
  const std::vector<std::string> ab = {"a", "b"};

  // A factory with one state variable per state, named prefix0,
  // prefix1, ...: state i is the valuation where only its variable holds.
  struct one_hot
  {
    // Declares one state variable per state in the factory, in order; each proposition is released
    // after being declared.
    one_hot(tgba_bdd_concrete_factory& f, const std::string& prefix, int n)
    {
      for (int i = 0; i < n; ++i)
        {
          ltl::formula* q = test::prop(prefix + std::to_string(i));
          vars.push_back(f.declare_state(q));
          q->release();
        }
    }

    // Current-state valuation of state i. For example, with three states now(1) is !q0 & q1 & !q2.
    bdd
    now(int i) const
    {
      bdd res = bddtrue;
      for (std::size_t j = 0; j < vars.size(); ++j)
        res &= static_cast<int>(j) == i ? bdd_ithvar(vars[j])
                                        : bdd_nithvar(vars[j]);
      return res;
    }

    // Next-state valuation of state i. It takes each next-state variable to be numbered one above
    // the current-state variable declare_state returned.
    bdd
    next(int i) const
    {
      bdd res = bddtrue;
      for (std::size_t j = 0; j < vars.size(); ++j)
        res &= static_cast<int>(j) == i ? bdd_ithvar(vars[j] + 1)
                                        : bdd_nithvar(vars[j] + 1);
      return res;
    }

    // Current-state variable numbers, indexed by state.
    std::vector<int> vars;
  };

  // The encoding of a graph automaton with n states and acceptance
  // conditions named acc (every one marked, possibly on no transition).
  std::unique_ptr<tgba_bdd_concrete>
  encode(bdd_dict& d, const graph_automaton& g, int n,
         const std::vector<std::string>& acc, const std::string& prefix)
  {
    // Each call makes its own factory, so two encodings of one graph share no state.
    tgba_bdd_concrete_factory f(&d);
    one_hot states(f, prefix, n);
    for (const std::string& p : ab)
      {
        ltl::formula* a = test::prop(p);
        f.declare_proposition(a);
        a->release();
      }
    test::automaton_walk w = test::walk(&g);
    bdd relation = bddfalse;
    // One accumulated set of marked transitions for each acceptance name.
    std::vector<bdd> marked(acc.size(), bddfalse);
    for (const test::edge& e : w.edges)
      {
        int s = graph_automaton::number_of(e.source);
        int t = graph_automaton::number_of(e.dest);
        // Each edge becomes source valuation, destination valuation and letter condition
        // conjoined; the relation is the union of all of them.
        bdd tr = states.now(s) & states.next(t) & e.cond;
        relation |= tr;
        for (std::size_t k = 0; k < acc.size(); ++k)
          {
            ltl::formula* c = test::prop(acc[k]);
            bdd cv = bdd_ithvar(d.acc_map.at(c));
            c->release();
            // The edge carries condition k when its acceptance set meets that condition's
            // variable. acc_map.at requires the name to have been registered when the graph was
            // built.
            if ((e.acc & cv) != bddfalse)
              marked[k] |= tr;
          }
      }
    // Marks are given only after the relation is restricted, and the encoding is finished last.
    f.restrict_relation(relation);
    for (std::size_t k = 0; k < acc.size(); ++k)
      {
        ltl::formula* c = test::prop(acc[k]);
        f.mark_acceptance(marked[k], c);
        c->release();
      }
    f.finish_encoding();
    // State 0 of the graph becomes the initial state.
    return std::make_unique<tgba_bdd_concrete>(f, states.now(0));
  }

  std::vector<std::string>
  acceptance_of(std::mt19937& gen)
  {
    static const std::vector<std::vector<std::string>> choices = {
      {}, {"c1"}, {"c1", "c2"}};
    // Draws no condition, c1 alone, or c1 and c2.
    return choices[gen() % choices.size()];
  }

  TEST(tgba_bdd_concrete, encoding_keeps_the_language)
  {
    // The fixed seed makes every round repeat the same graphs and words.
    std::mt19937 gen(31);
    test::word_agreement total;
    for (int round = 0; round < 50; ++round)
      {
        bdd_dict d;
        test::random_graph_shape shape;
        shape.states = 1 + gen() % 4;
        shape.acceptance = acceptance_of(gen);
        auto g = test::random_graph_automaton(gen, d, shape);
        auto c = encode(d, *g, shape.states, shape.acceptance, "q");
        // A second, separate encoding, because pruning changes the automaton it is applied to.
        auto pruned = encode(d, *g, shape.states, shape.acceptance, "q");
        pruned->prune_unaccepting_sccs();
        auto in_input = [&g](const test::lasso_word& w) {
          return test::accepts(g.get(), w);
        };
        test::word_agreement a =
          test::compare_on_random_words(gen, c.get(), 10, in_input);
        EXPECT_EQ(a.disagreements, 0) << "round " << round;
        total += a;
        a = test::compare_on_random_words(gen, pruned.get(), 10, in_input);
        EXPECT_EQ(a.disagreements, 0) << "round " << round;
      }
    // Requires enough accepted words over all rounds that agreement is not reached by rejecting
    // everything.
    EXPECT_GT(total.accepted, 30);
  }

  // Products of random operands against the brute-force intersection;
  // right_acceptance draws the right operand's conditions.
  template <typename draw_t>
  void
  expect_products_are_intersections(unsigned seed, draw_t right_acceptance)
  {
    std::mt19937 gen(seed);
    test::word_agreement total;
    for (int round = 0; round < 40; ++round)
      {
        bdd_dict d;
        test::random_graph_shape ls;
        ls.states = 1 + gen() % 3;
        ls.acceptance = acceptance_of(gen);
        // A higher edge density for both operands, so products are less often empty.
        ls.density = 0.7;
        test::random_graph_shape rs;
        rs.density = 0.7;
        rs.states = 1 + gen() % 3;
        rs.acceptance = right_acceptance(gen);
        auto gl = test::random_graph_automaton(gen, d, ls);
        auto gr = test::random_graph_automaton(gen, d, rs);
        auto l = encode(d, *gl, ls.states, ls.acceptance, "p");
        auto r = encode(d, *gr, rs.states, rs.acceptance, "q");
        std::unique_ptr<tgba_bdd_concrete> p(
          bdd_concrete_product(l.get(), r.get()));
        // The product keeps its variables after its operands are gone.
        l.reset();
        r.reset();
        auto both = [&gl, &gr](const test::lasso_word& w) {
          return test::accepts(gl.get(), w) && test::accepts(gr.get(), w);
        };
        test::word_agreement a =
          test::compare_on_random_words(gen, p.get(), 10, both);
        EXPECT_EQ(a.disagreements, 0) << "round " << round;
        total += a;
      }
    // The lower bound keeps the check from passing on empty products alone.
    EXPECT_GT(total.accepted, 15);
  }

  TEST(bdd_concrete_product, language_is_the_intersection)
  {
    // The right operand gets c3 or nothing, a name the left operand never draws.
    expect_products_are_intersections(32, [](std::mt19937& gen) {
      return gen() % 2 ? std::vector<std::string>{"c3"}
                       : std::vector<std::string>{};
    });
  }

  // An acceptance formula that both operands use names two conditions of
  // the intersection: each operand must see its own infinitely often.
  // Left accepts every word (its loop carries c1), right none (c1 is on
  // no transition), so the product is empty.
  TEST(bdd_concrete_product, a_shared_condition_stays_two_conditions)
  {
    bdd_dict d;
    int owner;
    bdd c1 = test::acc_var(d, "c1", &owner);
    graph_automaton gl(&d, 0, {{0, 0, bddtrue, c1}}, c1, !c1);
    graph_automaton gr(&d, 0, {{0, 0}}, c1, !c1);
    auto l = encode(d, gl, 1, {"c1"}, "p");
    auto r = encode(d, gr, 1, {"c1"}, "q");
    std::unique_ptr<tgba_bdd_concrete> p(bdd_concrete_product(l.get(),
                                                              r.get()));
    // The condition c1 of each operand counts once, giving two conditions.
    EXPECT_EQ(p->number_of_acceptance_conditions(), 2u);
    for (bool x : {false, true})
      {
        test::lasso_word w{{{{"a", x}, {"b", x}}}, 0};
        EXPECT_TRUE(test::accepts(l.get(), w));
        EXPECT_FALSE(test::accepts(p.get(), w));
      }
    // The clone goes with the last automaton that uses it.
    l.reset();
    r.reset();
    p.reset();
    d.release_all_vars_of(&owner);
    // Once every automaton is gone and owner is released, no acceptance variable is left in the
    // dictionary.
    EXPECT_TRUE(d.acc_map.empty());
  }

  // Operands drawing their conditions from one pool: the product is the
  // intersection whatever they share.
  TEST(bdd_concrete_product, intersection_with_shared_conditions)
  {
    expect_products_are_intersections(33, acceptance_of);
  }

  // Left conditions {c1, c2} and right {c3}: three conditions, each in
  // minterm form over all three variables.
  TEST(tgba_bdd_encoding, product_record_keeps_minterm_form)
  {
    bdd_dict d;
    int owner;
    bdd a = test::prop_var(d, "a", &owner);
    bdd c1 = test::acc_var(d, "c1", &owner);
    bdd c2 = test::acc_var(d, "c2", &owner);
    bdd c3 = test::acc_var(d, "c3", &owner);
    graph_automaton gl(&d, 0, {{0, 0, a, c1 & !c2}, {0, 0, !a, c2 & !c1}},
                       (c1 & !c2) | (c2 & !c1), (!c1) & !c2);
    graph_automaton gr(&d, 0, {{0, 0, bddtrue, c3}}, c3, !c3);
    auto l = encode(d, gl, 1, {"c1", "c2"}, "p");
    auto r = encode(d, gr, 1, {"c3"}, "q");
    tgba_bdd_encoding prod(l->encoding(), r->encoding());
    // Each of the three conditions is its own variable with the other two negated.
    EXPECT_EQ(prod.all_acceptance,
              (c1 & !c2 & !c3) | (c2 & !c1 & !c3) | (c3 & !c1 & !c2));
    // The conjunction of every negated acceptance variable.
    EXPECT_EQ(prod.negacc_set, (!c1) & !c2 & !c3);
    std::unique_ptr<tgba_bdd_concrete> p(bdd_concrete_product(l.get(),
                                                              r.get()));
    EXPECT_EQ(p->number_of_acceptance_conditions(), 3u);
    d.release_all_vars_of(&owner);
  }

  struct factory_fixture : testing::Test
  {
    // q is built after f, as member order requires, and declares three states in it; a is declared
    // afterwards.
    factory_fixture() : f(&d), q(f, "q", 3)
    {
      ltl::formula* p = test::prop("a");
      av = bdd_ithvar(f.declare_proposition(p));
      p->release();
    }

    // Transition from state s to state t, for any letter.
    bdd edge(int s, int t) const { return q.now(s) & q.next(t); }

    bdd acc(const char* name) { return test::registered_acc_var(d, name); }

    bdd_dict d;
    tgba_bdd_concrete_factory f;
    one_hot q;
    bdd av;
  };

  TEST_F(factory_fixture, without_marks)
  {
    f.restrict_relation(edge(0, 1) | edge(1, 1));
    f.finish_encoding();
    const tgba_bdd_encoding& e = f.encoding();
    // With no mark, the acceptance sets are false, and the support and the negated and plain
    // condition sets are empty conjunctions, that is true.
    EXPECT_EQ(e.acceptance, bddfalse);
    EXPECT_EQ(e.all_acceptance, bddfalse);
    EXPECT_EQ(e.acceptance_support, bddtrue);
    EXPECT_EQ(e.negacc_set, bddtrue);
    EXPECT_EQ(e.acc_set, bddtrue);
  }

  TEST_F(factory_fixture, marks_of_one_formula_conjoin)
  {
    f.restrict_relation(edge(0, 1) | edge(1, 1));
    ltl::formula* c = test::prop("c");
    // Two marks with the same formula conjoin: (edge(0,1) | edge(1,1)) & edge(0,1) leaves
    // edge(0,1).
    f.mark_acceptance(edge(0, 1) | edge(1, 1), c);
    f.mark_acceptance(edge(0, 1), c);
    // The factory holds one reference to c however many times it is marked.
    EXPECT_EQ(test::refs(c), 2u);
    f.finish_encoding();
    bdd v = acc("c");
    const tgba_bdd_encoding& e = f.encoding();
    // One formula: its minterm is its variable.
    EXPECT_EQ(e.all_acceptance, v);
    EXPECT_EQ(e.acceptance, edge(0, 1) & v);
    EXPECT_EQ(e.acceptance_support, bdd_support(edge(0, 1) & v));
    c->release();
  }

  // One pass only: the transition into a dead state goes, the one leading
  // to its source stays.
  TEST_F(factory_fixture, finishing_removes_transitions_into_dead_states)
  {
    f.restrict_relation(edge(0, 1) | edge(1, 2) | edge(0, 0));
    f.finish_encoding();
    EXPECT_EQ(f.encoding().relation, edge(0, 1) | edge(0, 0));
  }

  TEST_F(factory_fixture, pruning_keeps_what_is_reachable_and_accepting)
  {
    // 0 -> 1 -> 2 -> 2 and 0 -> 0.
    f.restrict_relation(edge(0, 1) | edge(1, 2) | edge(2, 2) | edge(0, 0));
    f.finish_encoding();
    tgba_bdd_encoding plain = f.encoding();
    // Pruning a copy of the encoding leaves the factory's encoding as it was.
    plain.prune_unaccepting_sccs(q.now(1));
    // From 1: 2 is reachable in one step or more, 0 and 1 are not.
    EXPECT_EQ(plain.relation, edge(1, 2) | edge(2, 2));
  }

  TEST_F(factory_fixture, pruning_with_a_condition_nothing_carries)
  {
    f.restrict_relation(edge(0, 0) | edge(0, 1) | edge(1, 1));
    ltl::formula* c = test::prop("c");
    // The condition exists but no transition carries it, so no cycle can accept.
    f.mark_acceptance(bddfalse, c);
    c->release();
    f.finish_encoding();
    tgba_bdd_concrete aut(f, q.now(0));
    aut.prune_unaccepting_sccs();
    // With no accepting cycle, the relation and the initial states both become empty.
    EXPECT_EQ(aut.encoding().relation, bddfalse);
    EXPECT_EQ(aut.initial_bdd(), bddfalse);
  }

  TEST_F(factory_fixture, pruning_keeps_accepting_cycles)
  {
    // 0 -> 1 -> 1 (accepting), 0 -> 2 -> 2 (not).
    f.restrict_relation(edge(0, 1) | edge(1, 1) | edge(0, 2) | edge(2, 2));
    ltl::formula* c = test::prop("c");
    f.mark_acceptance(edge(1, 1), c);
    c->release();
    f.finish_encoding();
    tgba_bdd_concrete aut(f, q.now(0));
    aut.prune_unaccepting_sccs();
    // 2's loop does not carry c, so it goes together with the transition from 0 into 2.
    EXPECT_EQ(aut.encoding().relation, edge(0, 1) | edge(1, 1));
  }

  TEST_F(factory_fixture, initial_states_need_successors)
  {
    f.restrict_relation(edge(0, 1) | edge(1, 1));
    f.finish_encoding();
    // Without an initial BDD the initial set is empty; a state is still returned, and its iterator
    // is done at once.
    tgba_bdd_concrete none(f);
    EXPECT_EQ(none.initial_bdd(), bddfalse);
    state* i = none.initial_state();
    std::unique_ptr<tgba_succ_iterator> it(none.successors(i));
    it->to_first();
    EXPECT_TRUE(it->done());
    it.reset();
    i->release();
    bdd two = q.now(2);
    // State 2 has no successor, so it is dropped from the initial set.
    tgba_bdd_concrete dead(f, two);
    EXPECT_EQ(dead.initial_bdd(), bddfalse);
    bdd either = q.now(0) | q.now(2);
    // The argument is narrowed in place to the states that have successors: now(0) | now(2)
    // becomes now(0).
    none.assign_initial_state(either);
    EXPECT_EQ(either, q.now(0));
    EXPECT_EQ(none.initial_bdd(), q.now(0));
  }

  TEST_F(factory_fixture, states_on_one_bdd_are_equal)
  {
    // state_bdd compares by its BDD, so two states built from equal BDDs are equal.
    state_bdd x(q.now(0));
    state_bdd y(q.now(0));
    state_bdd z(q.now(1));
    EXPECT_EQ(x.compare(&y), 0);
    EXPECT_EQ(x.hash_value(), y.hash_value());
    EXPECT_NE(x.compare(&z), 0);
    // The sign of compare flips when the operands are swapped.
    EXPECT_EQ(x.compare(&z) > 0, z.compare(&x) < 0);
    state* copy = x.duplicate();
    EXPECT_EQ(copy->compare(&x), 0);
    copy->release();
  }

  // Letters of one destination with different acceptance sets come out
  // as separate positions; a destination without successor is skipped even
  // when the transitions into it accept.
  TEST_F(factory_fixture, positions_split_by_acceptance)
  {
    ltl::formula* c = test::prop("c");
    // 2 has a successor in the relation only through restrict below.
    f.restrict_relation(edge(0, 1) | edge(1, 1) | edge(0, 2));
    // Marking the same transitions twice conjoins to the same set.
    f.mark_acceptance(edge(0, 1) & av, c);
    f.mark_acceptance(edge(0, 1) & av, c);
    c->release();
    f.finish_encoding();
    tgba_bdd_concrete aut(f, q.now(0));
    bdd v = acc("c");
    state* i = aut.initial_state();
    std::unique_ptr<tgba_succ_iterator> it(aut.successors(i));
    std::vector<std::pair<bdd, bdd>> positions;
    for (it->to_first(); !it->done(); it->to_next())
      {
        state* dst = it->destination();
        // Every position leads to state 1.
        EXPECT_EQ(static_cast<state_bdd*>(dst)->value(), q.now(1));
        dst->release();
        positions.emplace_back(it->transition_condition(),
                               it->transition_acceptance());
      }
    // One position for the letters with a, carrying c, and one for the letters without a, carrying
    // nothing.
    EXPECT_EQ(positions.size(), 2u);
    bdd with = bddfalse;
    bdd without = bddfalse;
    for (auto& [cond, a] : positions)
      (a == v ? with : without) |= cond;
    EXPECT_EQ(with, av);
    EXPECT_EQ(without, !av);
    it.reset();
    // The two positions cover every letter, and a is the only variable in the conditions.
    EXPECT_EQ(aut.condition_union(i), bddtrue);
    EXPECT_EQ(aut.condition_variables(i), bdd_support(av));
    i->release();
  }

  // Acceptance variables between two propositions in the variable order:
  // a letter must be complete before its acceptance set is read, or one
  // letter's set is taken for another's.
  TEST(tgba_succ_iterator_concrete, acceptance_variables_between_propositions)
  {
    bdd_dict d;
    int owner;
    // Claiming in this order places c2, c3 and c1 between p1 and p2 in the variable order.
    bdd p1 = test::prop_var(d, "p1", &owner);
    bdd c2 = test::acc_var(d, "c2", &owner);
    bdd c3 = test::acc_var(d, "c3", &owner);
    bdd c1 = test::acc_var(d, "c1", &owner);
    bdd p2 = test::prop_var(d, "p2", &owner);
    tgba_bdd_concrete_factory f(&d);
    one_hot q(f, "q", 1);
    for (const char* name : {"p1", "p2"})
      {
        ltl::formula* p = test::prop(name);
        f.declare_proposition(p);
        p->release();
      }
    bdd loop = q.now(0) & q.next(0);
    f.restrict_relation(loop);
    auto mark = [&f](const bdd& b, const char* name) {
      ltl::formula* c = test::prop(name);
      f.mark_acceptance(b, c);
      c->release();
    };
    // c1 is on every p1 letter, c2 only with p2, and c3 only with !p2.
    mark(loop & p1, "c1");
    mark(loop & p1 & p2, "c2");
    mark(loop & p1 & !p2, "c3");
    f.finish_encoding();
    tgba_bdd_concrete aut(f, q.now(0));
    bdd m1 = c1 & !c2 & !c3;
    bdd m2 = c2 & !c1 & !c3;
    bdd m3 = c3 & !c1 & !c2;
    state* i = aut.initial_state();
    std::unique_ptr<tgba_succ_iterator> it(aut.successors(i));
    bdd seen = bddfalse;
    for (it->to_first(); !it->done(); it->to_next())
      {
        bdd cond = it->transition_condition();
        bdd acc = it->transition_acceptance();
        // The letters must not overlap, and checked after the loop, they must cover every letter.
        EXPECT_EQ(seen & cond, bddfalse);
        seen |= cond;
        // Each complete letter reports every condition marked on it: p1 & p2 carries c1 and c2, p1
        // & !p2 carries c1 and c3, and !p1 carries none.
        if (cond == (p1 & p2))
          EXPECT_EQ(acc, m1 | m2);
        else if (cond == (p1 & !p2))
          EXPECT_EQ(acc, m1 | m3);
        else
          {
            EXPECT_EQ(cond, !p1);
            EXPECT_EQ(acc, bddfalse);
          }
      }
    EXPECT_EQ(seen, bddtrue);
    it.reset();
    i->release();
    d.release_all_vars_of(&owner);
  }

  TEST_F(factory_fixture, state_texts_name_the_state_variables)
  {
    f.restrict_relation(edge(0, 0));
    f.finish_encoding();
    tgba_bdd_concrete aut(f, q.now(0));
    state* i = aut.initial_state();
    // The text is only checked to be non-empty.
    EXPECT_FALSE(aut.state_to_string(i).empty());
    i->release();
  }

  TEST(tgba_bdd_concrete_death, contract_violations)
  {
    bdd_dict d;
    bdd_dict other;
    tgba_bdd_concrete_factory f(&d);
    one_hot q(f, "q", 1);
    f.restrict_relation(q.now(0) & q.next(0));
    f.finish_encoding();
    tgba_bdd_concrete aut(f, q.now(0));
    tgba_bdd_concrete_factory g(&other);
    one_hot r(g, "r", 1);
    g.restrict_relation(r.now(0) & r.next(0));
    g.finish_encoding();
    tgba_bdd_concrete elsewhere(g, r.now(0));
    test::graph_automaton ga(nullptr, 0, {});
    state* foreign = ga.initial_state();
    state* i = aut.initial_state();
    EXPECT_DEATH(aut.successors(foreign),
                 test::failed_assertion("tgbabddconcrete.cc", "s"));
    EXPECT_DEATH(aut.state_to_string(foreign),
                 test::failed_assertion("tgbabddconcrete.cc", "s"));
    EXPECT_DEATH(aut.condition_union(foreign),
                 test::failed_assertion("tgbabddconcrete.cc", "s"));
    EXPECT_DEATH(aut.condition_variables(foreign),
                 test::failed_assertion("tgbabddconcrete.cc", "s"));
    EXPECT_DEATH(i->compare(foreign),
                 test::failed_assertion("statebdd.cc", "o"));
    // Operands built on different dictionaries fail the assertion in the shared core data.
    EXPECT_DEATH(bdd_concrete_product(&aut, &elsewhere),
                 test::failed_assertion("tgbabddcoredata.cc",
                                        "dict == right.dict"));
    std::unique_ptr<tgba_succ_iterator> it(aut.successors(i));
    it->to_first();
    it->to_next();
    // Past its only successor the iterator is done, and both destination and to_next assert.
    EXPECT_DEATH(it->destination(),
                 test::failed_assertion("succiterconcrete.cc", "!done()"));
    EXPECT_DEATH(it->to_next(),
                 test::failed_assertion("succiterconcrete.cc", "!done()"));
    it.reset();
    i->release();
    foreign->release();
  }
}
