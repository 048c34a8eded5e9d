/*
 * Tests for tgba_product and tgba_product_init over graph automata and explicit Kripke structures.
 * The tests cover successor order and the skipping of empty conjunctions, the combination of
 * acceptance conditions (including cloning when an automaton meets itself), co-ownership of
 * variables, state sharing, hashing, projection and transition text. Random rounds check that the
 * product's language is the intersection of its operands' languages, and death tests check the
 * assertions in tgbaproduct.cc. Every test gives back each state it obtains, and the operands'
 * live() counts afterwards show whether the product released everything too. A product's state
 * text is "left * right", with a Kripke operand always shown first.
 */
#include "kripke/kripkeexplicit.hh"
#include "support/automata.hh"
#include "support/death.hh"
#include "support/formula_reader.hh"
#include "support/lasso.hh"
#include "tgba/bdddict.hh"
#include "tgba/bddprint.hh"
#include "tgba/tgbaproduct.hh"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace vesk;
using test::graph_automaton;

namespace
{
  // "text cond" for each successor of s, in iterator order.
  std::vector<std::string>
  successor_texts(const tgba& a, const state* s)
  {
    // Each destination is released as soon as its text is taken, so the helper leaves no state
    // alive. The order of the result is the iterator's order.
    std::vector<std::string> res;
    std::unique_ptr<tgba_succ_iterator> it(a.successors(s));
    for (it->to_first(); !it->done(); it->to_next())
      {
        state* d = it->destination();
        res.push_back(a.state_to_string(d) + " "
                      + format_bdd_as_formula(a.get_dict(),
                                              it->transition_condition()));
        d->release();
      }
    return res;
  }

  std::vector<std::string>
  random_acceptance(std::mt19937& gen)
  {
    static const std::vector<std::vector<std::string>> choices = {
      {}, {"c1"}, {"c2"}, {"c1", "c2"}};
    // gen() % 4 picks one of the four lists: no acceptance, c1 alone, c2 alone, or both.
    return choices[gen() % choices.size()];
  }

  std::unique_ptr<graph_automaton>
  random_operand(std::mt19937& gen, bdd_dict& d)
  {
    test::random_graph_shape shape;
    // From 1 to 4 states, with a random acceptance list and edge density 0.7.
    shape.states = 1 + gen() % 4;
    shape.acceptance = random_acceptance(gen);
    shape.density = 0.7;
    return test::random_graph_automaton(gen, d, shape);
  }

  // The right operand's transitions form the outer loop, the left
  // operand's the inner one; empty conjunctions are skipped.
  TEST(tgba_product, successors_come_right_outer_left_inner)
  {
    bdd_dict d;
    int owner;
    bdd a = test::prop_var(d, "a", &owner);
    bdd b = test::prop_var(d, "b", &owner);
    // Left: 0->1 reads a, 0->2 reads true. Right: 0->1 reads !a, 0->2 reads b.
    graph_automaton l(&d, 0, {{0, 1, a}, {0, 2, bddtrue}});
    graph_automaton r(&d, 0, {{0, 1, !a}, {0, 2, b}});
    {
      tgba_product p(&l, &r);
      state* i = p.initial_state();
      EXPECT_EQ(p.state_to_string(i), "s0 * s0");
      // Right edge !a with left a is empty and skipped. With left true it gives "s2 * s1 !a".
      // Right edge b then gives "s1 * s2 a & b" and "s2 * s2 b".
      EXPECT_EQ(successor_texts(p, i),
                (std::vector<std::string>{"s2 * s1 !a", "s1 * s2 a & b",
                                          "s2 * s2 b"}));
      i->release();
    }
    EXPECT_EQ(l.live(), 0);
    EXPECT_EQ(r.live(), 0);
    d.release_all_vars_of(&owner);
  }

  // An edge whose condition is true (0), a (1) or !a (2).
  struct small_edge
  {
    int src;
    int dst;
    // Decoded by edges_of: 0 gives true, 1 gives a, and any other value gives !a.
    int cond;
  };

  struct empty_case
  {
    const char* name;
    std::vector<small_edge> left;
    std::vector<small_edge> right;
  };

  // Lets gtest print a case by its name instead of by its bytes.
  void
  PrintTo(const empty_case& c, std::ostream* os)
  {
    *os << c.name;
  }

  std::vector<test::graph_edge>
  edges_of(const std::vector<small_edge>& v, const bdd& a)
  {
    std::vector<test::graph_edge> res;
    for (const small_edge& e : v)
      res.push_back({e.src, e.dst, e.cond == 0 ? bddtrue
                                   : e.cond == 1 ? a : !a});
    return res;
  }

  class product_without_successor : public testing::TestWithParam<empty_case>
  {
  };

  // A product state without successor is done after to_first, and stays
  // done after a second to_first.
  TEST_P(product_without_successor, is_done_at_once)
  {
    bdd_dict d;
    int owner;
    bdd a = test::prop_var(d, "a", &owner);
    graph_automaton l(&d, 0, edges_of(GetParam().left, a));
    graph_automaton r(&d, 0, edges_of(GetParam().right, a));
    {
      tgba_product p(&l, &r);
      state* i = p.initial_state();
      std::unique_ptr<tgba_succ_iterator> it(p.successors(i));
      it->to_first();
      EXPECT_TRUE(it->done());
      it->to_first();
      EXPECT_TRUE(it->done());
      i->release();
    }
    EXPECT_EQ(l.live(), 0);
    EXPECT_EQ(r.live(), 0);
    d.release_all_vars_of(&owner);
  }

  // In the first two cases one operand's only edge leaves state 1, so its initial state 0 has no
  // successor. In the last case a meets !a on every pair of edges.
  const empty_case empty_cases[] = {
    {"left_has_none", {{1, 1, 0}}, {{0, 0, 0}}},
    {"right_has_none", {{0, 0, 0}}, {{1, 1, 0}}},
    {"both_have_none", {}, {}},
    {"conditions_never_meet", {{0, 0, 1}, {0, 1, 1}}, {{0, 0, 2}, {0, 1, 2}}},
  };

  INSTANTIATE_TEST_SUITE_P(cases, product_without_successor,
                           testing::ValuesIn(empty_cases));

  // Both copies of one automaton use the same variables: the right copy's
  // are cloned, and each condition of the product belongs to one copy.
  TEST(tgba_product, product_with_itself_clones_the_right_conditions)
  {
    bdd_dict d;
    int owner;
    bdd c1 = test::acc_var(d, "c1", &owner);
    bdd c2 = test::acc_var(d, "c2", &owner);
    bdd m1 = c1 & !c2;
    bdd m2 = c2 & !c1;
    // State 0 goes to 1 carrying m1, that is c1 without c2, and state 1 goes back to 0 carrying
    // m2.
    graph_automaton a(&d, 0, {{0, 1, bddtrue, m1}, {1, 0, bddtrue, m2}},
                      m1 | m2, (!c1) & !c2);
    d.claim_all_vars_of(&owner, &a);
    d.release_all_vars_of(&owner);
    {
      tgba_product p(&a, &a);
      // Two conditions from each copy. The right copy's c1 and c2 are cloned under the names
      // "c1$1" and "c2$1", and the product holds these clones.
      EXPECT_EQ(p.number_of_acceptance_conditions(), 4u);
      ltl::formula* f1 = test::prop("c1$1");
      ltl::formula* f2 = test::prop("c2$1");
      ASSERT_TRUE(d.holds_acceptance_var(f1, &p));
      ASSERT_TRUE(d.holds_acceptance_var(f2, &p));
      bdd k1c = bdd_ithvar(d.acc_map.at(f1));
      bdd k2c = bdd_ithvar(d.acc_map.at(f2));
      f1->release();
      f2->release();
      bdd left_neg = (!c1) & !c2;
      bdd right_neg = (!k1c) & !k2c;
      EXPECT_EQ(p.negated_acceptance_conditions(), left_neg & right_neg);
      // A product condition is one operand's condition conjoined with the other operand's full
      // negation. Each of the four conditions therefore names exactly one copy.
      bdd all = (m1 & right_neg) | (m2 & right_neg)
        | (k1c & !k2c & left_neg) | (k2c & !k1c & left_neg);
      EXPECT_EQ(p.all_acceptance_conditions(), all);

      // The initial state's only successor pairs two transitions that
      // carry c1 on the left and c1 (cloned) on the right.
      state* i = p.initial_state();
      std::unique_ptr<tgba_succ_iterator> it(p.successors(i));
      it->to_first();
      ASSERT_FALSE(it->done());
      // The first successor pairs edge 0->1 with itself. Both copies carry c1, once as the left m1
      // and once as the cloned right m1.
      EXPECT_EQ(it->transition_acceptance(),
                (m1 & right_neg) | (k1c & !k2c & left_neg));
      it.reset();
      i->release();
    }
    EXPECT_EQ(a.live(), 0);
  }

  // An operand without acceptance conditions leaves the other's unchanged.
  TEST(tgba_product, an_operand_without_acceptance_keeps_the_others)
  {
    bdd_dict d;
    int owner;
    bdd c1 = test::acc_var(d, "c1", &owner);
    graph_automaton plain(&d, 0, {{0, 0}});
    graph_automaton acc(&d, 0, {{0, 0, bddtrue, c1}}, c1, !c1);
    for (bool plain_left : {true, false})
      {
        // The cast gives both branches of the conditional the same type, const tgba*.
        const tgba* l = plain_left ? static_cast<const tgba*>(&plain) : &acc;
        const tgba* r = plain_left ? static_cast<const tgba*>(&acc) : &plain;
        tgba_product p(l, r);
        // Since plain has no acceptance conditions, on either side the product keeps c1 as it is,
        // without cloning or extra conjuncts.
        EXPECT_EQ(p.all_acceptance_conditions(), c1);
        EXPECT_EQ(p.negated_acceptance_conditions(), !c1);
        EXPECT_EQ(p.number_of_acceptance_conditions(), 1u);
        state* i = p.initial_state();
        std::unique_ptr<tgba_succ_iterator> it(p.successors(i));
        it->to_first();
        ASSERT_FALSE(it->done());
        EXPECT_EQ(it->transition_acceptance(), c1);
        it.reset();
        i->release();
      }
    d.release_all_vars_of(&owner);
  }

  // The product co-owns every variable of its operands while it lives.
  TEST(tgba_product, claims_the_variables_of_both_operands)
  {
    bdd_dict d;
    int lo, ro;
    bdd a = test::prop_var(d, "a", &lo);
    bdd c = test::acc_var(d, "c", &ro);
    graph_automaton l(&d, 0, {{0, 0, a}});
    graph_automaton r(&d, 0, {{0, 0, bddtrue, c}}, c, !c);
    // After these calls l alone holds a and r alone holds c. The product then becomes a second
    // holder of each, and it drops that hold when it is destroyed.
    d.claim_all_vars_of(&lo, &l);
    d.claim_all_vars_of(&ro, &r);
    d.release_all_vars_of(&lo);
    d.release_all_vars_of(&ro);
    auto p = std::make_unique<tgba_product>(&l, &r);
    EXPECT_TRUE(d.var_refs.at(bdd_var(a)).count(p.get()));
    EXPECT_TRUE(d.var_refs.at(bdd_var(c)).count(p.get()));
    p.reset();
    EXPECT_EQ(d.var_refs.at(bdd_var(a)).size(), 1u);
    EXPECT_EQ(d.var_refs.at(bdd_var(c)).size(), 1u);
  }

  // Every state of n to every state.
  std::vector<test::graph_edge>
  complete_graph(int n)
  {
    std::vector<test::graph_edge> edges;
    for (int s = 0; s < n; ++s)
      for (int d = 0; d < n; ++d)
        edges.push_back({s, d});
    return edges;
  }

  // The hashes of a's reachable states, by text; a state reached again
  // must hash as it did the first time.
  std::map<std::string, std::size_t>
  reachable_hashes(const tgba& a)
  {
    std::map<std::string, std::size_t> res;
    // A depth-first stack. The initial state is hashed and stored before the loop, so reaching it
    // again counts as a revisit.
    std::vector<state*> todo = {a.initial_state()};
    res[a.state_to_string(todo.back())] = todo.back()->hash_value();
    while (!todo.empty())
      {
        state* s = todo.back();
        todo.pop_back();
        std::unique_ptr<tgba_succ_iterator> it(a.successors(s));
        for (it->to_first(); !it->done(); it->to_next())
          {
            state* d = it->destination();
            auto [known, added] =
              res.emplace(a.state_to_string(d), d->hash_value());
            // The first hash stored under this text must match the one computed now, since equal
            // states must hash alike.
            EXPECT_EQ(known->second, d->hash_value()) << known->first;
            if (added)
              todo.push_back(d);
            else
              d->release();
          }
        s->release();
      }
    return res;
  }

  // Automata built apart number their states alike: a product of an
  // automaton with itself or a copy pairs equal numbers, and meets every
  // pair swapped too.  Over complete graphs, where every pair is
  // reachable, no two states may share a hash.
  TEST(tgba_product, states_that_differ_hash_apart)
  {
    bdd_dict d;
    graph_automaton a(&d, 0, complete_graph(12));
    graph_automaton copy(&d, 0, complete_graph(12));
    graph_automaton small(&d, 0, complete_graph(4));
    {
      tgba_product self(&a, &a);
      tgba_product with_copy(&a, &copy);
      tgba_product square(&small, &small);
      tgba_product square_of_squares(&square, &square);
      // The members are references to the products built above, which live until the end of the
      // enclosing block.
      struct
      {
        const char* name;
        const tgba& product;
        std::size_t states;
      } cases[] = {
        {"self", self, 12 * 12},
        {"copy", with_copy, 12 * 12},
        {"product of products", square_of_squares, 4 * 4 * 4 * 4},
      };
      for (const auto& c : cases)
        {
          std::map<std::string, std::size_t> hashes =
            reachable_hashes(c.product);
          // Every pair is reachable: 144 for the 12-state graphs, and 4^4 = 256 for the product of
          // two 4-state squares.
          ASSERT_EQ(hashes.size(), c.states) << c.name;
          std::set<std::size_t> distinct;
          for (const auto& [text, h] : hashes)
            distinct.insert(h);
          // As many distinct hash values as states means no two reachable states collide.
          EXPECT_EQ(distinct.size(), c.states) << c.name;
        }
    }
    EXPECT_EQ(a.live(), 0);
    EXPECT_EQ(small.live(), 0);
  }

  // The product's states share records: a duplicate is the same record,
  // and the slot of the last release is the next state's.
  TEST(tgba_product, states_are_counted_and_their_slots_reused)
  {
    bdd_dict d;
    graph_automaton l(&d, 0, {{0, 1}});
    graph_automaton r(&d, 0, {{0, 1}});
    {
      tgba_product p(&l, &r);
      state* s = p.initial_state();
      state* t = s->duplicate();
      EXPECT_EQ(s, t);
      s->release();
      EXPECT_EQ(l.live(), 1);
      t->release();
      EXPECT_EQ(l.live(), 0);
      EXPECT_EQ(r.live(), 0);
      state* u = p.initial_state();
      // The record freed last is handed out again for the next state.
      EXPECT_EQ(u, s);
      // Distinct records over equal parts are equal states.
      state* v = p.initial_state();
      EXPECT_NE(u, v);
      EXPECT_EQ(u->compare(v), 0);
      EXPECT_EQ(u->hash_value(), v->hash_value());
      std::unique_ptr<tgba_succ_iterator> it(p.successors(u));
      it->to_first();
      state* w = it->destination();
      EXPECT_NE(w->compare(u), 0);
      // The sign of compare flips when its arguments are swapped.
      EXPECT_EQ(w->compare(u) > 0, u->compare(w) < 0);
      w->release();
      it.reset();
      u->release();
      v->release();
    }
    EXPECT_EQ(l.live(), 0);
    EXPECT_EQ(r.live(), 0);
  }

  TEST(tgba_product, projections)
  {
    bdd_dict d;
    graph_automaton l(&d, 0, {{0, 1}});
    // r's initial state is numbered 2, so the right projection reads 2.
    graph_automaton r(&d, 2, {{2, 3}});
    graph_automaton other(&d, 0, {});
    {
      tgba_product p(&l, &r);
      state* s = p.initial_state();
      // Projecting onto the product itself gives back the very same record, with a reference the
      // caller must release.
      state* same = p.projected_state(s, &p);
      EXPECT_EQ(same, s);
      same->release();
      state* left = p.projected_state(s, &l);
      ASSERT_NE(left, nullptr);
      EXPECT_EQ(graph_automaton::number_of(left), 0);
      left->release();
      state* right = p.projected_state(s, &r);
      ASSERT_NE(right, nullptr);
      EXPECT_EQ(graph_automaton::number_of(right), 2);
      right->release();
      // other is neither operand, so no projection exists.
      EXPECT_EQ(p.projected_state(s, &other), nullptr);
      s->release();
    }
    EXPECT_EQ(l.live(), 0);
    EXPECT_EQ(r.live(), 0);
  }

  // An automaton whose transitions carry a fixed annotation.
  class annotated : public graph_automaton
  {
  public:
    annotated(bdd_dict* d, std::string note)
      : graph_automaton(d, 0, {{0, 0}}), note_(std::move(note))
    {
    }

    // Every transition of this automaton shows the same fixed note, whichever iterator is passed.
    std::string
    transition_to_string(const tgba_succ_iterator*) const override
    {
      return note_;
    }

  private:
    std::string note_;
  };

  TEST(tgba_product, transition_texts_join_both_annotations)
  {
    struct row
    {
      const char* left;
      const char* right;
      const char* expected;
    };
    // An empty note is dropped. Only when both notes are present does the product wrap them as
    // "<x, y>".
    const row rows[] = {
      {"", "", ""},
      {"x", "", "x"},
      {"", "y", "y"},
      {"x", "y", "<x, y>"},
    };
    bdd_dict d;
    for (const row& r : rows)
      {
        annotated l(&d, r.left);
        annotated rr(&d, r.right);
        tgba_product p(&l, &rr);
        state* i = p.initial_state();
        std::unique_ptr<tgba_succ_iterator> it(p.successors(i));
        it->to_first();
        ASSERT_FALSE(it->done());
        EXPECT_EQ(p.transition_to_string(it.get()), r.expected);
        it.reset();
        i->release();
      }
  }

  // The cached states of the automaton base are product states in the
  // pool: they must be given back before the pool goes.
  TEST(tgba_product, destruction_after_cached_queries)
  {
    bdd_dict d;
    int owner;
    bdd a = test::prop_var(d, "a", &owner);
    bdd b = test::prop_var(d, "b", &owner);
    graph_automaton l(&d, 0, {{0, 0, a}, {0, 0, b}});
    graph_automaton r(&d, 0, {{0, 0, !a}});
    {
      tgba_product p(&l, &r);
      state* i = p.initial_state();
      // The left union is a | b and the right union is !a. The product's union is their
      // conjunction.
      EXPECT_EQ(p.condition_union(i), (a | b) & !a);
      EXPECT_EQ(p.condition_variables(i), bdd_support(a & b));
      i->release();
    }
    // Each operand's own caches keep one copy per query.
    EXPECT_EQ(l.live(), 2);
    EXPECT_EQ(r.live(), 2);
    d.release_all_vars_of(&owner);
  }

  TEST(tgba_product_init, starts_from_the_given_states)
  {
    bdd_dict d;
    graph_automaton l(&d, 0, {{0, 1}, {1, 1}});
    graph_automaton r(&d, 0, {{0, 2}, {2, 0}});
    {
      state* ls = l.initial_state();
      std::unique_ptr<tgba_succ_iterator> it(
        l.successors(ls, nullptr, nullptr));
      it->to_first();
      state* l1 = it->destination();
      it.reset();
      state* r0 = r.initial_state();
      {
        tgba_product_init p(&l, &r, l1, r0);
        state* i = p.initial_state();
        EXPECT_EQ(p.state_to_string(i), "s1 * s0");
        EXPECT_EQ(successor_texts(p, i),
                  (std::vector<std::string>{"s1 * s2 1"}));
        i->release();
      }
      // The product does not keep the given states. The caller still holds them and releases them
      // after the product is gone.
      l1->release();
      r0->release();
      ls->release();
    }
    EXPECT_EQ(l.live(), 0);
    EXPECT_EQ(r.live(), 0);
  }

  // A Kripke structure, given on either side, becomes the left operand;
  // its labels restrict the product.
  TEST(tgba_product, kripke_operand_comes_first_and_its_labels_count)
  {
    bdd_dict d;
    kripke_explicit k(&d);
    k.add_state("k0");
    k.add_condition(test::read("a"), "k0");
    k.add_transition("k0", "k1");
    k.add_transition("k0", "k0");
    k.add_condition(test::read("!a"), "k1");
    k.add_transition("k1", "k1");
    int owner;
    bdd a = test::literal(d, "a");
    bdd c = test::acc_var(d, "c", &owner);
    graph_automaton g(&d, 0, {{0, 0, !a, c}, {0, 1, a}, {1, 1, bddtrue}},
                      c, !c);
    d.claim_all_vars_of(&owner, &g);
    d.release_all_vars_of(&owner);
    {
      // The Kripke structure is passed on the right, yet its state appears first in the text
      // because the product swaps it to the left.
      tgba_product p(&g, &k);
      EXPECT_EQ(p.all_acceptance_conditions(), c);
      state* i = p.initial_state();
      EXPECT_EQ(p.state_to_string(i), "k0 * s0");
      // k0 reads a: the automaton's !a loop is never taken from there.
      EXPECT_EQ(successor_texts(p, i),
                (std::vector<std::string>{"k1 * s1 a", "k0 * s1 a"}));
      i->release();

      const state* k1 = nullptr;
      for (auto& [s, n] : k.state_names())
        if (n == "k1")
          k1 = s;
      state* g0 = g.initial_state();
      // States are given in the order of the operands as passed, and they are swapped together
      // with the operands.
      tgba_product_init q(&g, &k, g0, k1);
      state* j = q.initial_state();
      EXPECT_EQ(q.state_to_string(j), "k1 * s0");
      std::unique_ptr<tgba_succ_iterator> it(q.successors(j));
      it->to_first();
      ASSERT_FALSE(it->done());
      // k1 is labelled !a, so only g's !a loop, which carries c, survives from there.
      EXPECT_EQ(it->transition_condition(), !a);
      EXPECT_EQ(it->transition_acceptance(), c);
      it->to_next();
      EXPECT_TRUE(it->done());
      it.reset();
      j->release();
      g0->release();
    }
    EXPECT_EQ(g.live(), 0);
  }

  // A state labelled a against a transition that reads !a: no successor.
  TEST(tgba_product, kripke_label_against_a_contradicting_transition)
  {
    bdd_dict d;
    kripke_explicit k(&d);
    k.add_state("k0");
    k.add_condition(test::read("a"), "k0");
    k.add_transition("k0", "k0");
    bdd a = test::literal(d, "a");
    graph_automaton g(&d, 0, {{0, 0, !a}});
    tgba_product p(&k, &g);
    state* i = p.initial_state();
    EXPECT_TRUE(successor_texts(p, i).empty());
    i->release();
  }

  // A random Kripke structure over a and b, each state labelled by a
  // random non-empty condition.
  std::unique_ptr<kripke_explicit>
  random_kripke(std::mt19937& gen, bdd_dict& d)
  {
    static const char* const labels[] = {"a", "!a", "b", "a & b", "!a | b",
                                         "a ^ b", "true", "!b"};
    auto k = std::make_unique<kripke_explicit>(&d);
    // From 1 to 4 states, each labelled by one of the eight conditions. Each ordered pair of
    // states gets a transition with probability one half, so a state may have no successor.
    int n = 1 + gen() % 4;
    for (int i = 0; i < n; ++i)
      {
        std::string name = "k" + std::to_string(i);
        k->add_state(name);
        k->add_condition(test::read(labels[gen() % 8]), name);
      }
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        if (gen() % 2)
          k->add_transition("k" + std::to_string(i), "k" + std::to_string(j));
    return k;
  }

  // Rounds of a random left operand (from make_left) and a random
  // automaton: the product accepts the words that both accept, and gives
  // back every state of the automaton.
  template <typename make_t>
  test::word_agreement
  intersection_rounds(std::mt19937& gen, make_t make_left)
  {
    test::word_agreement total;
    // Each round uses a fresh dictionary and fresh operands, which are destroyed at the end of the
    // round.
    for (int round = 0; round < 60; ++round)
      {
        bdd_dict d;
        auto l = make_left(gen, d);
        auto r = random_operand(gen, d);
        {
          tgba_product p(l.get(), r.get());
          auto both = [&l, &r](const test::lasso_word& w) {
            return test::accepts(l.get(), w) && test::accepts(r.get(), w);
          };
          test::word_agreement a =
            test::compare_on_random_words(gen, &p, 12, both);
          EXPECT_EQ(a.disagreements, 0) << "round " << round;
          total += a;
        }
        // Only the random automaton's count is checked; make_left may return a Kripke structure.
        EXPECT_EQ(r->live(), 0);
      }
    return total;
  }

  TEST(tgba_product, language_is_the_intersection)
  {
    std::mt19937 gen(2024);
    test::word_agreement total = intersection_rounds(gen, random_operand);
    // The comparison means little unless some words are accepted.
    EXPECT_GT(total.accepted, 20);
  }

  // The Kripke structure is the left operand here; the product swaps a
  // right one.
  TEST(tgba_product, kripke_product_language_is_the_intersection)
  {
    std::mt19937 gen(77);
    test::word_agreement total = intersection_rounds(gen, random_kripke);
    EXPECT_GT(total.accepted, 10);
  }

  TEST(tgba_product_death, contract_violations)
  {
    bdd_dict d;
    bdd_dict other;
    graph_automaton l(&d, 0, {{0, 0}});
    graph_automaton r(&other, 0, {{0, 0}});
    // The two operands come from different dictionaries, and the constructor rejects that.
    EXPECT_DEATH({ tgba_product bad(&l, &r); },
                 test::failed_assertion_in("tgbaproduct.cc",
                                           "tgba_product::tgba_product"));
    tgba_product p(&l, &l);
    state* foreign = l.initial_state();
    state* i = p.initial_state();
    // Every later call passes a state of l where a state of p is expected. Each resulting
    // assertion is matched by its file and the expression text given here.
    EXPECT_DEATH(i->compare(foreign),
                 test::failed_assertion("tgbaproduct.cc", "o"));
    EXPECT_DEATH(p.successors(foreign),
                 test::failed_assertion("tgbaproduct.cc", "s"));
    EXPECT_DEATH(p.state_to_string(foreign),
                 test::failed_assertion("tgbaproduct.cc", "s"));
    EXPECT_DEATH(p.condition_union(foreign),
                 test::failed_assertion("tgbaproduct.cc", "s"));
    EXPECT_DEATH(p.condition_variables(foreign),
                 test::failed_assertion("tgbaproduct.cc", "s"));
    EXPECT_DEATH(p.projected_state(foreign, &l),
                 test::failed_assertion("tgbaproduct.cc", "s2"));
    std::unique_ptr<tgba_succ_iterator> it(
      l.successors(foreign, nullptr, nullptr));
    // An iterator of l is given where p expects one of its own.
    EXPECT_DEATH(p.transition_to_string(it.get()),
                 test::failed_assertion("tgbaproduct.cc", "i"));
    it.reset();
    i->release();
    foreign->release();
  }
}
