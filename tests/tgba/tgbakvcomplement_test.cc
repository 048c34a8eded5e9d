/*
 * Tests the complement automaton tgba_kv_complement, built over small graph_automaton inputs. The
 * tests check the text and rank of its initial state, the letters its successor iterators list,
 * the accepting loop on the empty ranking and how long its iterators live. On random inputs they
 * check that it accepts exactly the words the input rejects. Most tests check afterwards that the
 * input's live state count is back to zero and release the variables claimed through a local
 * owner. A small parser reads rankings back from state text so that ranks can be followed along
 * transitions.
 */
#include "support/automata.hh"
#include "support/lasso.hh"
#include "tgba/bdddict.hh"
#include "tgba/tgbakvcomplement.hh"
#include "tgba/tgbasgba.hh"
#include "tgba/tgbaunion.hh"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace vesk;
using test::graph_automaton;

namespace
{
  TEST(tgba_kv_complement, initial_state_ranks_twice_the_view_size)
  {
    bdd_dict d;
    int owner;
    bdd a = test::prop_var(d, "a", &owner);
    bdd c = test::acc_var(d, "c", &owner);
    // The view has (s0, none), (s1, c) and (s0, none) again: two states.
    graph_automaton g(&d, 0, {{0, 1, a, c}, {1, 0, !a}}, c, !c);
    {
      tgba_kv_complement k(&g);
      state* i = k.initial_state();
      // The single view state s0 gets rank 4, twice the two view states, and the odd-less set
      // starts empty.
      EXPECT_EQ(k.state_to_string(i),
                "{ set: {\n  {s0, {rank: 4}}\n} odd-less: {} }");
      i->release();
    }
    // Every input state the complement took has been released.
    EXPECT_EQ(g.live(), 0);
    d.release_all_vars_of(&owner);
  }

  // Every run dies on !a: the empty ranking with an empty odd-less set
  // reads every letter and accepts, forever.
  TEST(tgba_kv_complement, the_empty_ranking_loops_on_true)
  {
    bdd_dict d;
    int owner;
    bdd a = test::prop_var(d, "a", &owner);
    graph_automaton g(&d, 0, {{0, 0, a}});
    {
      tgba_kv_complement k(&g);
      state* i = k.initial_state();
      std::unique_ptr<tgba_succ_iterator> it(k.successors(i));
      it->to_first();
      // Letters a then !a: the first offers the highest ranking.
      ASSERT_FALSE(it->done());
      EXPECT_EQ(it->transition_condition(), a);
      while (!it->done() && it->transition_condition() == a)
        it->to_next();
      ASSERT_FALSE(it->done());
      EXPECT_EQ(it->transition_condition(), !a);
      // The odd-less set of the initial state is empty: accepting.
      EXPECT_EQ(it->transition_acceptance(), k.all_acceptance_conditions());
      state* empty = it->destination();
      it->to_next();
      EXPECT_TRUE(it->done());
      // Past the end this iterator answers nullptr and bddfalse rather than failing.
      EXPECT_EQ(it->destination(), nullptr);
      EXPECT_EQ(it->transition_condition(), bddfalse);
      it.reset();
      EXPECT_EQ(k.state_to_string(empty), "{ set: {\n} odd-less: {} }");
      std::unique_ptr<tgba_succ_iterator> loop(k.successors(empty));
      loop->to_first();
      ASSERT_FALSE(loop->done());
      EXPECT_EQ(loop->transition_condition(), bddtrue);
      EXPECT_EQ(loop->transition_acceptance(), k.all_acceptance_conditions());
      state* again = loop->destination();
      // The loop's destination is a new pointer equal to empty by compare, so it is released
      // separately below.
      EXPECT_EQ(again->compare(empty), 0);
      loop->to_next();
      EXPECT_TRUE(loop->done());
      loop.reset();
      EXPECT_EQ(k.condition_union(empty), bddtrue);
      EXPECT_EQ(k.condition_variables(empty), bddtrue);
      // The empty ranking reads no variable, while the initial state reads the support of a.
      EXPECT_EQ(k.condition_variables(i), bdd_support(a));
      for (state* s : {i, empty, again})
        s->release();
    }
    EXPECT_EQ(g.live(), 0);
    d.release_all_vars_of(&owner);
  }

  // Letters range over the whole support of every condition: one state
  // without acceptance whose loop reads !a | b rejects (a & !b)^w, so its
  // complement accepts it.
  TEST(tgba_kv_complement, letters_cover_every_variable_of_a_condition)
  {
    bdd_dict d;
    int owner;
    bdd a = test::prop_var(d, "a", &owner);
    bdd b = test::prop_var(d, "b", &owner);
    graph_automaton g(&d, 0, {{0, 0, (!a) | b}});
    {
      tgba_kv_complement k(&g);
      state* i = k.initial_state();
      std::vector<bdd> letters;
      std::unique_ptr<tgba_succ_iterator> it(k.successors(i));
      // Several rankings share one letter and come out next to each other, so only changes of
      // letter are kept.
      for (it->to_first(); !it->done(); it->to_next())
        if (letters.empty() || letters.back() != it->transition_condition())
          letters.push_back(it->transition_condition());
      it.reset();
      EXPECT_EQ(letters,
                (std::vector<bdd>{a & !b, (!a) & b, a & b, (!a) & !b}));
      i->release();
      // One letter, a true and b false, looping from position 0: the word (a & !b)^w, which !a | b
      // never reads.
      test::lasso_word w{{{{"a", true}, {"b", false}}}, 0};
      EXPECT_FALSE(test::accepts(&g, w));
      EXPECT_TRUE(test::accepts(&k, w));
    }
    EXPECT_EQ(g.live(), 0);
    d.release_all_vars_of(&owner);
  }

  // The iterator keeps its own copy of the state it lists: the caller's
  // may go first.  A union releases the operands' initial states right
  // after asking for their successors.
  TEST(tgba_kv_complement, iterator_outlives_the_listed_state)
  {
    bdd_dict d;
    int owner;
    bdd a = test::prop_var(d, "a", &owner);
    graph_automaton g(&d, 0, {{0, 0, a}});
    graph_automaton other(&d, 0, {{0, 0, !a}});
    {
      tgba_kv_complement k(&g);
      state* i = k.initial_state();
      std::unique_ptr<tgba_succ_iterator> it(k.successors(i));
      // The state is released before the iteration to show that the iterator does not depend on
      // it.
      i->release();
      int n = 0;
      for (it->to_first(); !it->done(); it->to_next())
        {
          state* s = it->destination();
          s->release();
          ++n;
        }
      // Letters a and !a each lead somewhere, so there are at least two destinations.
      EXPECT_GT(n, 1);
      it.reset();
      tgba_union u(&k, &other);
      test::lasso_word not_a{{{{"a", false}}}, 0};
      test::lasso_word always_a{{{{"a", true}}}, 0};
      // The complement of a^w accepts (!a)^w and so does other, while a^w is rejected by both
      // operands.
      EXPECT_TRUE(test::accepts(&u, not_a));
      EXPECT_FALSE(test::accepts(&u, always_a));
    }
    EXPECT_EQ(g.live(), 0);
    EXPECT_EQ(other.live(), 0);
    d.release_all_vars_of(&owner);
  }

  // Inputs without acceptance conditions accept every infinite run.
  TEST(tgba_kv_complement, input_without_acceptance_conditions)
  {
    bdd_dict d;
    int owner;
    bdd a = test::prop_var(d, "a", &owner);
    graph_automaton universal(&d, 0, {{0, 0}});
    graph_automaton only_a(&d, 0, {{0, 0, a}});
    {
      tgba_kv_complement ku(&universal);
      tgba_kv_complement ka(&only_a);
      for (bool x : {false, true})
        {
          test::lasso_word w{{{{"a", x}}}, 0};
          EXPECT_FALSE(test::accepts(&ku, w));
          EXPECT_EQ(test::accepts(&ka, w), !x);
        }
    }
    d.release_all_vars_of(&owner);
  }

  TEST(tgba_kv_complement, language_is_the_complement)
  {
    // A fixed seed makes every round reproducible.
    std::mt19937 gen(1234);
    test::word_agreement total;
    for (int round = 0; round < 50; ++round)
      {
        bdd_dict d;
        test::random_graph_shape shape;
        // With one state, the rounds cycle through zero, one and two acceptance conditions; with
        // two states, zero or one, by round parity.
        shape.states = 1 + gen() % 2;
        if (shape.states == 1)
          shape.acceptance = round % 3 == 0 ? std::vector<std::string>{}
            : round % 3 == 1 ? std::vector<std::string>{"c1"}
                             : std::vector<std::string>{"c1", "c2"};
        else
          shape.acceptance = round % 2 ? std::vector<std::string>{"c1"}
                                       : std::vector<std::string>{};
        shape.density = shape.states == 1 ? 0.8 : 0.5;
        auto g = test::random_graph_automaton(gen, d, shape);
        {
          tgba_kv_complement k(g.get());
          auto not_in_input = [&g](const test::lasso_word& w) {
            return !test::accepts(g.get(), w);
          };
          // Counts the random words on which k and the negated input disagree.
          test::word_agreement a =
            test::compare_on_random_words(gen, &k, 5, not_in_input);
          EXPECT_EQ(a.disagreements, 0) << "round " << round;
          total += a;
        }
        EXPECT_EQ(g->live(), 0);
      }
    // Both counts must pass 20 so that the random words really exercised acceptance and rejection.
    EXPECT_GT(total.accepted, 20);
    EXPECT_GT(total.rejected, 20);
  }

  // The ranking of a complement state, read back from its text: view
  // state text -> (rank, condition position).
  std::map<std::string, std::pair<unsigned, unsigned>>
  ranking_of(const std::string& text)
  {
    std::map<std::string, std::pair<unsigned, unsigned>> res;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    // Reading stops at the first line not opening with two spaces and a brace, such as the
    // odd-less line.
    while (std::getline(in, line) && line.rfind("  {", 0) == 0)
      {
        std::size_t mark = line.rfind(", {rank: ");
        std::string view = line.substr(3, mark - 3);
        // The 9 skipped characters are ", {rank: ".
        std::istringstream rest(line.substr(mark + 9));
        unsigned rank = 0;
        unsigned position = 0;
        rest >> rank;
        if (rank % 2)
          {
            rest.ignore(9); // ", bdd: {"
            rest >> position;
          }
        res[view] = {rank, position};
      }
    return res;
  }

  // Ranks never rise along a transition: a destination's rank is at most
  // that of each ranked predecessor under the letter, in the order rank
  // then condition position; and states compare antisymmetrically.
  TEST(tgba_kv_complement, ranks_never_rise_and_compare_is_antisymmetric)
  {
    bdd_dict d;
    int owner;
    bdd a = test::prop_var(d, "a", &owner);
    bdd c1 = test::acc_var(d, "c1", &owner);
    bdd c2 = test::acc_var(d, "c2", &owner);
    bdd m1 = c1 & !c2;
    bdd m2 = c2 & !c1;
    graph_automaton g(&d, 0, {{0, 0, a, m1}, {0, 1, !a, m2}, {1, 0, a},
                              {1, 1, bddtrue, m1}},
                      m1 | m2, (!c1) & !c2);
    // The variables pass to g, so they stay registered for as long as g lives.
    d.claim_all_vars_of(&owner, &g);
    d.release_all_vars_of(&owner);
    // The complement ranks states of this same view, so its texts match the keys in the ranking.
    tgba_sgba_proxy view(&g, true);
    // The view's transitions by source text: (condition, destination text).
    std::map<std::string, std::vector<std::pair<bdd, std::string>>> moves;
    {
      test::automaton_walk w = test::walk(&view);
      for (const test::edge& e : w.edges)
        moves[view.state_to_string(e.source)].emplace_back(
          e.cond, view.state_to_string(e.dest));
    }
    {
      tgba_kv_complement k(&g);
      std::vector<state*> seen{k.initial_state()};
      int checked = 0;
      // Breadth-first over distinct complement states, expanding at most 25 of them.
      for (std::size_t x = 0; x < seen.size() && x < 25; ++x)
        {
          auto from = ranking_of(k.state_to_string(seen[x]));
          std::unique_ptr<tgba_succ_iterator> it(k.successors(seen[x]));
          for (it->to_first(); !it->done(); it->to_next())
            {
              state* dst = it->destination();
              auto to = ranking_of(k.state_to_string(dst));
              bdd letter = it->transition_condition();
              for (auto& [q, r] : from)
                for (auto& [cond, target] : moves[q])
                  if ((cond & letter) != bddfalse)
                    {
                      ASSERT_TRUE(to.count(target));
                      // std::pair compares lexicographically: rank first, then condition position.
                      EXPECT_LE(to[target], r) << target << " from " << q;
                      ++checked;
                    }
              // At most 300 states are kept. Duplicates, and any new state past the cap, are
              // released at once.
              bool fresh = seen.size() < 300;
              for (state* s : seen)
                if (s->compare(dst) == 0)
                  fresh = false;
              if (fresh)
                seen.push_back(dst);
              else
                dst->release();
            }
        }
      // More than 1000 predecessor-successor pairs must have been checked for the test to count.
      EXPECT_GT(checked, 1000);
      for (state* x : seen)
        for (state* y : seen)
          {
            int xy = x->compare(y);
            int yx = y->compare(x);
            EXPECT_EQ(xy < 0, yx > 0);
            // seen holds no two equal states, so compare gives 0 only for the same pointer.
            EXPECT_EQ(xy == 0, x == y);
          }
      for (state* s : seen)
        s->release();
    }
    EXPECT_EQ(g.live(), 0);
  }
}
