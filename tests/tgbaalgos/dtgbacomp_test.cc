#include "random_inputs.hh"
#include "support/automata.hh"
#include "support/death.hh"
#include "support/formula_reader.hh"
#include "support/lasso.hh"
#include "tgba/tgbaexplicit.hh"
#include "tgbaalgos/dtgbacomp.hh"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace vesk;
using test::graph_automaton;
using test::graph_edge;

namespace
{
  // Acceptance conditions claimed for a test owner, with their minterms.
  struct conditions
  {
    conditions(bdd_dict& d, int count) : dict(d)
    {
      for (int i = 0; i < count; ++i)
        vars.push_back(test::acc_var(d, "c" + std::to_string(i), &owner));
      for (const bdd& v : vars)
        neg &= !v;
      for (const bdd& v : vars)
        {
          minterms.push_back(v & bdd_exist(neg, v));
          all |= minterms.back();
        }
    }
    ~conditions() { dict.release_all_vars_of(&owner); }

    bdd_dict& dict;
    int owner;
    std::vector<bdd> vars;
    std::vector<bdd> minterms;
    bdd neg = bddtrue;
    bdd all = bddfalse;
  };

  // A random deterministic automaton over a and b: each state sends each
  // of the four letters, or not (then it is incomplete), to a random
  // state with random acceptance; letters with the same destination and
  // acceptance share one transition.
  std::vector<graph_edge>
  random_deterministic(std::mt19937& gen, int n, bdd a, bdd b,
                       const conditions& c)
  {
    std::vector<graph_edge> res;
    const bdd letters[] = {a & b, a & (!b), (!a) & b, (!a) & (!b)};
    for (int s = 0; s < n; ++s)
      {
        std::map<std::pair<int, int>, bdd> out;
        std::vector<std::pair<int, int>> order;
        for (const bdd& l : letters)
          {
            if (gen() % 5 == 0)
              continue;
            int dst = gen() % n;
            int accs = gen() % (1 << c.minterms.size());
            auto key = std::make_pair(dst, accs);
            if (!out.count(key))
              {
                order.push_back(key);
                out[key] = bddfalse;
              }
            out[key] |= l;
          }
        for (auto key : order)
          {
            bdd acc = bddfalse;
            for (std::size_t k = 0; k < c.minterms.size(); ++k)
              if (key.second & (1 << k))
                acc |= c.minterms[k];
            res.push_back({s, key.first, out[key], acc});
          }
      }
    return res;
  }

  // The labels of the reachable states.
  std::set<int>
  labels_of(const tgba_explicit_number* a)
  {
    std::set<int> res;
    test::automaton_walk w = test::walk(a);
    for (const state* s : w.states)
      res.insert(a->get_label(s));
    return res;
  }
}

TEST(dtgbacomp, every_word_is_accepted_by_exactly_one_of_the_two)
{
  bdd_dict dict;
  int owner;
  bdd a = test::prop_var(dict, "a", &owner);
  bdd b = test::prop_var(dict, "b", &owner);
  std::mt19937 gen(5);
  std::vector<std::string> names{"a", "b"};
  for (int round = 0; round < 40; ++round)
    {
      conditions c(dict, round % 4);
      graph_automaton g(&dict, 0,
                        random_deterministic(gen, 1 + round % 5, a, b, c),
                        c.all, c.neg);
      {
        std::unique_ptr<tgba_explicit_number> comp(
          complement_deterministic(&g));
        EXPECT_EQ(comp->number_of_acceptance_conditions(), 1u);
        for (int i = 0; i < 30; ++i)
          {
            test::lasso_word w = test::random_word(gen, names);
            EXPECT_NE(test::accepts(&g, w), test::accepts(comp.get(), w))
              << "round " << round;
          }
        EXPECT_EQ(comp->get_label(comp->initial_state()), 1);
      }
      EXPECT_EQ(g.live(), 0);
    }
  dict.release_all_vars_of(&owner);
}

TEST(dtgbacomp, copies_are_labelled_below_zero)
{
  // States numbered 1, 2, 3 by the traversal; the loop on 3 is in no set,
  // so it exists in both copies of 3: -6 for set 0 and -5 for set 1.
  bdd_dict dict;
  conditions c(dict, 2);
  graph_automaton g(&dict, 0,
                    {{0, 1, bddtrue, c.all}, {1, 2, bddtrue, c.all},
                     {2, 2, bddtrue, bddfalse}},
                    c.all, c.neg);
  std::unique_ptr<tgba_explicit_number> comp(complement_deterministic(&g));
  EXPECT_EQ(labels_of(comp.get()), (std::set<int>{-6, -5, 1, 2, 3}));
  EXPECT_EQ(comp->state_count(), 5u);
}

TEST(dtgbacomp, shapes_of_small_inputs)
{
  bdd_dict dict;
  int owner;
  bdd a = test::prop_var(dict, "a", &owner);
  conditions c(dict, 1);
  bdd f = c.all;
  struct shape
  {
    const char* name;
    std::vector<graph_edge> edges;
    std::set<int> reachable_labels;
    std::size_t state_count;
  };
  const shape shapes[] = {
    // An initial state without transitions: 1 -> 0 on true, and the
    // accepting sink loop.
    {"no_transition", {}, {0, 1}, 2},
    // Complete, every transition in the set: no sink and no copy.
    {"complete_accepting", {{0, 0, a, f}, {0, 0, !a, f}}, {1}, 1},
    // A transition to a state not on the stack never jumps: 1 -> 2 is
    // copied between the copies -1 and -2, which nothing enters.
    {"forward_transition", {{0, 1, bddtrue}, {1, 1, bddtrue, f}}, {1, 2}, 4},
  };
  for (const shape& s : shapes)
    {
      graph_automaton g(&dict, 0, s.edges, c.all, c.neg);
      std::unique_ptr<tgba_explicit_number> comp(complement_deterministic(&g));
      EXPECT_EQ(labels_of(comp.get()), s.reachable_labels) << s.name;
      EXPECT_EQ(comp->state_count(), s.state_count) << s.name;
    }
  {
    graph_automaton g(&dict, 0, {}, c.all, c.neg);
    std::unique_ptr<tgba_explicit_number> comp(complement_deterministic(&g));
    test::automaton_walk w = test::walk(comp.get());
    ASSERT_EQ(w.edges.size(), 2u);
    EXPECT_EQ(w.edges[0].cond, bddtrue);
    EXPECT_EQ(w.edges[0].acc, bddfalse);
    EXPECT_EQ(w.edges[1].acc, comp->all_acceptance_conditions());
  }
  dict.release_all_vars_of(&owner);
}

TEST(dtgbacomp, a_complement_of_a_wrapper_owns_the_variables_it_uses)
{
  bdd_dict dict;
  test::wrapped_input in(dict);
  std::unique_ptr<tgba_explicit_number> comp(
    complement_deterministic(in.proxy.get()));
  EXPECT_TRUE(in.p_held_after_the_inputs_go(comp.get()));
}

TEST(dtgbacomp_death, acceptance_must_be_made_of_complete_minterms)
{
  // With conditions c0 and c1, the bare variable c0 leaves c1 out of the
  // walk.
  bdd_dict dict;
  conditions c(dict, 2);
  graph_automaton g(&dict, 0, {{0, 0, bddtrue, c.vars[0]}}, c.all, c.neg);
  EXPECT_DEATH(complement_deterministic(&g),
               test::failed_assertion_in("dtgbacomp.cc",
                                         "dtgbacomp_iter::on_transition"));
}
