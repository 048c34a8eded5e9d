/*
 * Tests for tgba_proxy and for the masks made by new_tgba_mask_keep and new_tgba_mask_ignore, each
 * laid over a small hand-written graph_automaton or a random one. transitions_of turns a walk into
 * "src->dst" strings, so the expected shape of an automaton can be written as a plain vector.
 * numbered_set builds a state_set of numbered states that it owns itself, so a mask can be given a
 * set without asking the wrapped automaton for states. After each wrapper is destroyed, most tests
 * read the wrapped automaton's live() count, which checks that the wrapper gave back every state
 * it obtained. The random language test compares a kept part against a reference automaton built
 * only from the edges that enter kept states.
 */
#include "support/automata.hh"
#include "support/lasso.hh"
#include "tgba/bdddict.hh"
#include "tgba/tgbamask.hh"
#include "tgba/tgbaproxy.hh"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace vesk;
using test::graph_automaton;

namespace
{
  // "src->dst" for every reachable transition, breadth first.
  std::vector<std::string>
  transitions_of(const tgba* a)
  {
    std::vector<std::string> res;
    test::automaton_walk w = test::walk(a);
    // The walk's edge order sets the vector's order, so every expected vector in these tests lists
    // transitions breadth first from the initial state.
    for (const test::edge& e : w.edges)
      res.push_back(a->state_to_string(e.source) + "->"
                    + a->state_to_string(e.dest));
    return res;
  }

  // The states of a numbered graph automaton, as a set of its own states.
  struct numbered_set
  {
    // Each number becomes an owned state, and set holds only raw pointers to them, so the set is
    // valid only while this object lives. An empty list gives an empty set.
    explicit numbered_set(std::vector<int> numbers)
    {
      for (int n : numbers)
        {
          states.push_back(
            std::make_unique<graph_automaton::numbered_state>(n, live));
          set.insert(states.back().get());
        }
    }

    // Every state made here gets this counter instead of one belonging to an automaton, so these
    // states never show up in an automaton's live() count.
    std::shared_ptr<int> live = std::make_shared<int>(0);
    // Members are destroyed in reverse order: set goes first, then the states it points to, and
    // the counter they share goes last.
    std::vector<std::unique_ptr<graph_automaton::numbered_state>> states;
    state_set set;
  };

  TEST(tgba_proxy, answers_as_the_wrapped_automaton)
  {
    bdd_dict d;
    int owner;
    bdd a = test::prop_var(d, "a", &owner);
    bdd c = test::acc_var(d, "c", &owner);
    // Edge 0->1 reads a and carries c, and edge 1->0 reads !a. The initial state therefore has one
    // outgoing edge, and its condition union is a.
    graph_automaton g(&d, 0, {{0, 1, a, c}, {1, 0, !a}}, c, !c);
    // Ownership of a and c passes from owner to g, so g is their only holder before the proxy is
    // built.
    d.claim_all_vars_of(&owner, &g);
    d.release_all_vars_of(&owner);
    {
      tgba_proxy p(&g);
      EXPECT_TRUE(d.var_refs.at(bdd_var(a)).count(&p));
      EXPECT_EQ(transitions_of(&p), transitions_of(&g));
      EXPECT_EQ(p.all_acceptance_conditions(), c);
      EXPECT_EQ(p.negated_acceptance_conditions(), !c);
      EXPECT_EQ(p.number_of_acceptance_conditions(), 1u);
      state* i = p.initial_state();
      EXPECT_EQ(p.condition_union(i), a);
      EXPECT_EQ(p.condition_variables(i), bdd_support(a));
      // Projecting onto the proxy itself yields null, but projecting onto the wrapped automaton
      // yields a state equal to i that the caller must release.
      EXPECT_EQ(p.projected_state(i, &p), nullptr);
      state* same = p.projected_state(i, &g);
      EXPECT_EQ(same->compare(i), 0);
      same->release();
      i->release();
    }
    EXPECT_EQ(d.var_refs.at(bdd_var(a)).size(), 1u);
    // The wrapped automaton's own caches keep one copy per query.
    EXPECT_EQ(g.live(), 2);
  }

  TEST(tgba_mask, keep_and_ignore_filter_destinations)
  {
    bdd_dict d;
    // s0 branches to s1 and s2, both lead to s3, and s3 returns to s0. Keeping {1, 3} leaves
    // s0->s1->s3. Ignoring {1, 3} leaves only s0->s2, because s2->s3 enters an ignored state.
    graph_automaton g(&d, 0, {{0, 1}, {0, 2}, {1, 3}, {2, 3}, {3, 0}});
    numbered_set some({1, 3});
    {
      std::unique_ptr<tgba> keep(new_tgba_mask_keep(&g, some.set));
      // The initial state is there although the set does not keep it,
      // and the transition back to it is dropped.
      EXPECT_EQ(transitions_of(keep.get()),
                (std::vector<std::string>{"s0->s1", "s1->s3"}));
      std::unique_ptr<tgba> ignore(new_tgba_mask_ignore(&g, some.set));
      EXPECT_EQ(transitions_of(ignore.get()),
                (std::vector<std::string>{"s0->s2"}));
      // Hidden transitions still count in the condition queries.
      state* i = keep->initial_state();
      // The graph's edges carry no explicit condition, so their union is true.
      EXPECT_EQ(keep->condition_union(i), bddtrue);
      i->release();
    }
    // The wrapped automaton's own cache keeps one copy.
    EXPECT_EQ(g.live(), 1);
  }

  TEST(tgba_mask, ignoring_nothing_is_the_wrapped_automaton)
  {
    std::mt19937 gen(5);
    for (int round = 0; round < 20; ++round)
      {
        bdd_dict d;
        test::random_graph_shape shape;
        // From 1 to 4 states, with one acceptance condition named c.
        shape.states = 1 + gen() % 4;
        shape.acceptance = {"c"};
        auto g = test::random_graph_automaton(gen, d, shape);
        // An empty set hides nothing, so the mask must match the automaton edge for edge, down to
        // conditions and acceptance, in the same order.
        numbered_set none({});
        {
          std::unique_ptr<tgba> m(new_tgba_mask_ignore(g.get(), none.set));
          EXPECT_EQ(transitions_of(m.get()), transitions_of(g.get()));
          test::automaton_walk a = test::walk(m.get());
          test::automaton_walk b = test::walk(g.get());
          ASSERT_EQ(a.edges.size(), b.edges.size());
          for (std::size_t k = 0; k < a.edges.size(); ++k)
            {
              EXPECT_EQ(a.edges[k].cond, b.edges[k].cond);
              EXPECT_EQ(a.edges[k].acc, b.edges[k].acc);
            }
        }
        // Nothing here asks a condition query, so no cached copy stays alive and the count drops
        // back to zero.
        EXPECT_EQ(g->live(), 0);
      }
  }

  // The language of a mask that keeps S is that of the automaton without
  // the transitions into states outside S.
  TEST(tgba_mask, language_of_a_kept_part)
  {
    std::mt19937 gen(17);
    test::word_agreement total;
    for (int round = 0; round < 40; ++round)
      {
        bdd_dict d;
        test::random_graph_shape shape;
        // From 2 to 4 states. Each number is then kept whenever gen() % 3 is non-zero, so about
        // two states in three are kept.
        shape.states = 2 + gen() % 3;
        shape.acceptance = {"c"};
        shape.density = 0.6;
        auto g = test::random_graph_automaton(gen, d, shape);
        std::vector<int> kept;
        for (int n = 0; n < shape.states; ++n)
          if (gen() % 3)
            kept.push_back(n);
        numbered_set keep(kept);
        std::vector<test::graph_edge> edges;
        test::automaton_walk w = test::walk(g.get());
        for (const test::edge& e : w.edges)
          {
            // e.dest is a different object from the states held in keep.set, so the test relies on
            // the set matching equal states rather than equal pointers.
            int dst = graph_automaton::number_of(e.dest);
            if (keep.set.count(e.dest))
              edges.push_back(
                {graph_automaton::number_of(e.source), dst, e.cond, e.acc});
          }
        // The reference starts at state 0 as the mask does, and it keeps the original acceptance
        // conditions, so the only difference is the dropped edges.
        graph_automaton reference(&d, 0, edges,
                                  g->all_acceptance_conditions(),
                                  g->negated_acceptance_conditions());
        {
          std::unique_ptr<tgba> m(new_tgba_mask_keep(g.get(), keep.set));
          auto in_reference = [&reference](const test::lasso_word& w) {
            return test::accepts(&reference, w);
          };
          test::word_agreement a =
            test::compare_on_random_words(gen, m.get(), 12, in_reference);
          EXPECT_EQ(a.disagreements, 0) << "round " << round;
          total += a;
        }
      }
    // Without enough accepted words, a zero disagreement count would say little about acceptance.
    EXPECT_GT(total.accepted, 10);
  }

  TEST(tgba_mask, starts_in_the_given_state_even_outside_the_set)
  {
    bdd_dict d;
    // Starting from s2 skips s0 entirely. s2->s3 is hidden because s3 is not kept, and s1's self
    // loop stays.
    graph_automaton g(&d, 0, {{0, 1}, {2, 1}, {2, 3}, {1, 1}});
    numbered_set keep({1});
    auto given_live = std::make_shared<int>(0);
    {
      auto* start = new graph_automaton::numbered_state(2, given_live);
      std::unique_ptr<tgba> m(new_tgba_mask_keep(&g, keep.set, start));
      EXPECT_EQ(transitions_of(m.get()),
                (std::vector<std::string>{"s2->s1", "s1->s1"}));
    }
    // The mask released the state it was given.
    EXPECT_EQ(*given_live, 0);
    EXPECT_EQ(g.live(), 0);
  }

  TEST(tgba_mask, every_destination_is_a_reference_of_its_own)
  {
    bdd_dict d;
    graph_automaton g(&d, 0, {{0, 1}, {0, 2}});
    numbered_set keep({2});
    {
      // s0 leads to s1 and s2. Only s2 is kept, so the iterator shows one successor.
      std::unique_ptr<tgba> m(new_tgba_mask_keep(&g, keep.set));
      state* i = m->initial_state();
      std::unique_ptr<tgba_succ_iterator> it(m->successors(i));
      // The hidden destination was given back at once.
      EXPECT_EQ(g.live(), 3);
      it->to_first();
      // Each call to destination() returns a new reference that must be released on its own. Two
      // calls give states that compare equal.
      state* x = it->destination();
      state* y = it->destination();
      EXPECT_EQ(graph_automaton::number_of(x), 2);
      EXPECT_EQ(x->compare(y), 0);
      x->release();
      y->release();
      // Advancing past the only kept successor ends the iteration.
      it->to_next();
      EXPECT_TRUE(it->done());
      it.reset();
      i->release();
    }
    EXPECT_EQ(g.live(), 0);
  }

  TEST(tgba_mask, a_state_without_kept_successor_is_done_at_once)
  {
    bdd_dict d;
    graph_automaton g(&d, 0, {{0, 1}, {0, 2}});
    // Neither of s0's successors is in {3}, so nothing passes the mask.
    numbered_set keep({3});
    {
      std::unique_ptr<tgba> m(new_tgba_mask_keep(&g, keep.set));
      state* i = m->initial_state();
      std::unique_ptr<tgba_succ_iterator> it(m->successors(i));
      it->to_first();
      EXPECT_TRUE(it->done());
      it.reset();
      i->release();
    }
    EXPECT_EQ(g.live(), 0);
  }
}
