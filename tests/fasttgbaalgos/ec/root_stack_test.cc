/*
 * Exercises the stacks the emptiness checks keep (generic and root stacks, each in a plain and a
 * compressed form) and the dead store of finished states. The compressed forms fold consecutive
 * unmarked positions into one entry. They are checked by hand on small cases and against their
 * plain twins along random operation sequences that model Tarjan and Dijkstra searches. update_top
 * is checked against a pop followed by a marked push. The dead-store tests count references: each
 * one ends by checking that the counting automaton has no live states once the store is destroyed,
 * so every reference given to or taken from the store comes back.
 */
#include "fasttgba/fasttgba_product.hh"
#include "fasttgbaalgos/ec/deadstore.hh"
#include "fasttgbaalgos/ec/root_stack.hh"
#include "fasttgbaalgos/ec/search.hh"
#include "support/death.hh"
#include "support/fast_automata.hh"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace vesk;
using test::fast_tables;

namespace
{
  // Turns a (value, marks) entry into a pair with the marks rendered by marks_to_string, so gtest
  // can compare and print whole entries; an empty markset renders as an empty string here.
  std::pair<int, std::string>
  text(const std::pair<int, markset>& e)
  {
    return {e.first, e.second.marks_to_string()};
  }
}

TEST(compressed_generic_stack, a_run_is_one_entry_popped_position_by_position)
{
  fast_tables t(0, 2);
  compressed_generic_stack s(t.accs);
  s.push(0);
  s.push(1);
  s.push(2);
  // Positions 0, 1 and 2 pushed unmarked, one after the other, fold into a single run entry.
  EXPECT_EQ(s.size(), 1u);
  EXPECT_EQ(text(s.top(2)), std::make_pair(2, std::string()));
  EXPECT_EQ(text(s.pop(2)), std::make_pair(2, std::string()));
  // Popping position 2 only shortens the run to positions 0 and 1; the entry itself stays until
  // its last position leaves.
  EXPECT_EQ(s.size(), 1u);
  EXPECT_EQ(text(s.pop(1)), std::make_pair(1, std::string()));
  EXPECT_EQ(text(s.pop(0)), std::make_pair(0, std::string()));
  EXPECT_EQ(s.size(), 0u);
  // The largest size is sampled at pops, and every pop saw a single entry.
  EXPECT_EQ(s.max_size(), 1u);
}

TEST(compressed_generic_stack, marked_pushes_never_join_a_run)
{
  fast_tables t(0, 2);
  compressed_generic_stack s(t.accs);
  s.push(0);
  // A marked push opens its own entry even with an empty markset, and the unmarked push after it
  // cannot extend that entry, so 0, 1 and 2 make three entries.
  s.push_marked(1, markset(t.accs));
  s.push(2);
  EXPECT_EQ(s.size(), 3u);
  s.push_marked(3, t.make_marks({1}));
  EXPECT_EQ(text(s.top(3)), std::make_pair(3, std::string("1[m1] ")));
  EXPECT_EQ(text(s.pop(3)), std::make_pair(3, std::string("1[m1] ")));
  EXPECT_EQ(text(s.pop(2)), std::make_pair(2, std::string()));
  EXPECT_EQ(text(s.pop(1)), std::make_pair(1, std::string()));
  // Sampled at the first pop, when four entries were stacked.
  EXPECT_EQ(s.max_size(), 4u);
}

TEST(stacks, max_size_is_taken_at_pops_only)
{
  fast_tables t;
  generic_stack g(t.accs);
  stack_of_roots r(t.accs);
  compressed_stack_of_roots c(t.accs);
  for (int i = 0; i < 3; ++i)
    {
      g.push(i);
      r.push_root(i);
    }
  c.push_root(0);
  // Being marked, this root stays apart from root 0, so the compressed stack holds two entries
  // where the plain ones hold three.
  c.push_root_marked(1, t.make_marks({}), 1);
  EXPECT_EQ(g.max_size(), 0u);
  EXPECT_EQ(r.max_size(), 0u);
  EXPECT_EQ(c.max_size(), 0u);
  g.pop(2);
  r.pop();
  c.pop();
  EXPECT_EQ(g.max_size(), 3u);
  EXPECT_EQ(r.max_size(), 3u);
  // The sizes only show up after a pop, and each form reports the entries it held at that moment,
  // not the positions pushed.
  EXPECT_EQ(c.max_size(), 2u);
}

TEST(compressed_stack_of_roots, runs_shrink_by_their_highest_root)
{
  fast_tables t;
  compressed_stack_of_roots s(t.accs);
  s.push_root(0);
  s.push_root(1);
  s.push_root(2);
  // Consecutive unmarked roots 0, 1, 2 share one entry, which reports its highest root as the top.
  EXPECT_EQ(s.size(), 1u);
  EXPECT_EQ(s.root_of_the_top(), 2u);
  s.pop();
  EXPECT_EQ(s.size(), 1u);
  EXPECT_EQ(s.root_of_the_top(), 1u);
  s.pop();
  EXPECT_EQ(s.root_of_the_top(), 0u);
  s.pop();
  EXPECT_TRUE(s.is_empty());
}

TEST(compressed_stack_of_roots, a_component_ends_below_the_next_root)
{
  fast_tables t(0, 1);
  compressed_stack_of_roots s(t.accs);
  // A marked component rooted at 0 whose last argument is 3; a later root may still lie inside
  // that span.
  s.push_root_marked(0, t.make_marks({0}), 3);
  EXPECT_EQ(s.root_of_the_top(), 0u);
  EXPECT_EQ(s.top_acceptance().marks_to_string(), "[1] ");
  // Root 2 starts a new component, so the one rooted at 0 now ends at position 1 and keeps its
  // marks underneath.
  s.push_root(2);
  EXPECT_EQ(s.size(), 2u);
  EXPECT_EQ(s.root_of_the_top(), 2u);
  EXPECT_TRUE(s.top_acceptance().none());
  s.pop();
  EXPECT_EQ(s.size(), 1u);
  EXPECT_EQ(s.root_of_the_top(), 0u);
  EXPECT_EQ(s.top_acceptance().marks_to_string(), "[1] ");
}

TEST(compressed_stack_of_roots, misuse_fails)
{
  fast_tables t;
  compressed_stack_of_roots s(t.accs);
  // Each death statement runs in a child process, so s is still empty for the next one. A first
  // root must be position 0.
  EXPECT_DEATH(s.push_root(1),
               test::failed_assertion("root_stack.cc", "root == 0"));
  EXPECT_DEATH(s.top_acceptance(),
               test::failed_assertion_in(
                 "root_stack.cc",
                 "compressed_stack_of_roots::top_acceptance"));
  EXPECT_DEATH(s.root_of_the_top(),
               test::failed_assertion("root_stack.cc", "!is_empty()"));
  // The root of a marked component cannot lie above its last position.
  EXPECT_DEATH(s.push_root_marked(2, markset(t.accs), 1),
               test::failed_assertion("root_stack.cc", "root <= last"));
  EXPECT_DEATH(s.push_root_marked(1, markset(t.accs), 1),
               test::failed_assertion("root_stack.cc",
                                      "!is_empty() || root == 0"));
  s.push_root(0);
  // With only root 0 stacked, a root at 2 skips position 1 and is refused, marked or not.
  EXPECT_DEATH(s.push_root(2),
               test::failed_assertion_in(
                 "root_stack.cc", "compressed_stack_of_roots::push_root"));
  EXPECT_DEATH(s.push_root_marked(2, markset(t.accs), 3),
               test::failed_assertion_in(
                 "root_stack.cc",
                 "compressed_stack_of_roots::push_root_marked"));
  stack_of_roots plain(t.accs);
  EXPECT_DEATH(plain.top_acceptance(),
               test::failed_assertion_in("root_stack.cc",
                                         "stack_of_roots::top_acceptance"));
}

TEST(stack_of_roots, both_forms_agree_on_random_searches)
{
  // A model of a Dijkstra search: open components (root, marks) over the
  // positions 0 .. depth-1, entered one by one, merged on back edges and
  // closed when their root leaves.
  std::mt19937 gen(11);
  // Each round runs 60 random steps on fresh stacks, with three marks so merged components carry
  // several.
  for (int round = 0; round < 300; ++round)
    {
      fast_tables t(0, 3);
      stack_of_roots plain(t.accs);
      compressed_stack_of_roots compressed(t.accs);
      std::vector<std::pair<unsigned, std::vector<int>>> model;
      unsigned depth = 0;
      for (int step = 0; step < 60; ++step)
        {
          // The three steps are: enter a new position as its own component; add a back edge
          // merging the top components; or leave the deepest position.
          unsigned op = gen() % 3;
          if (op == 0 || depth == 0)
            {
              plain.push_root(depth);
              compressed.push_root(depth);
              model.push_back({depth, {}});
              ++depth;
            }
          else if (op == 1)
            {
              // A back edge into component j with a new mark.
              std::size_t j = gen() % model.size();
              // The merged component carries the new mark plus every mark of components j to the
              // top. It is sorted and deduplicated so make_marks builds the same set the stacks
              // hold.
              std::vector<int> marks = {int(gen() % 3)};
              for (std::size_t k = j; k < model.size(); ++k)
                marks.insert(marks.end(), model[k].second.begin(),
                             model[k].second.end());
              std::sort(marks.begin(), marks.end());
              marks.erase(std::unique(marks.begin(), marks.end()), marks.end());
              unsigned root = model[j].first;
              // Components j and above are popped one by one, then pushed back as a single
              // component rooted at j's root and reaching to the current deepest position.
              for (std::size_t k = j; k < model.size(); ++k)
                {
                  plain.pop();
                  compressed.pop();
                }
              model.resize(j);
              plain.push_root_marked(root, t.make_marks(marks), depth - 1);
              compressed.push_root_marked(root, t.make_marks(marks),
                                          depth - 1);
              model.push_back({root, marks});
            }
          else
            {
              --depth;
              // Leaving a position closes a component only when that position is the component's
              // root; otherwise the component stays open.
              if (model.back().first == depth)
                {
                  plain.pop();
                  compressed.pop();
                  model.pop_back();
                }
            }
          ASSERT_EQ(plain.is_empty(), model.empty());
          ASSERT_EQ(compressed.is_empty(), model.empty());
          if (model.empty())
            continue;
          ASSERT_EQ(plain.root_of_the_top(), model.back().first) << round;
          ASSERT_EQ(compressed.root_of_the_top(), model.back().first) << round;
          ASSERT_TRUE(plain.top_acceptance()
                      == t.make_marks(model.back().second));
          ASSERT_TRUE(compressed.top_acceptance()
                      == t.make_marks(model.back().second));
          ASSERT_EQ(plain.size(), model.size());
          // The plain form keeps one entry per open component. The compressed form may keep fewer,
          // because unmarked roots on consecutive positions share an entry.
          ASSERT_LE(compressed.size(), model.size());
        }
    }
}

TEST(generic_stack, both_forms_agree_on_random_searches)
{
  // A model of a Tarjan search: one (low-link, marks) entry per position;
  // a new position is its own low-link, back edges lower the top one, and
  // leaving a position hands its low-link and marks to its parent.
  std::mt19937 gen(12);
  // Each round runs 80 random steps, each checked against the model.
  for (int round = 0; round < 300; ++round)
    {
      fast_tables t(0, 2);
      generic_stack plain(t.accs);
      compressed_generic_stack compressed(t.accs);
      std::vector<std::pair<int, markset>> model;
      // Pops the top entry from both forms and from the model, and checks all three agree on value
      // and marks.
      auto both_pop = [&](int position) {
        auto p = plain.pop(position);
        auto c = compressed.pop(position);
        EXPECT_EQ(p.first, c.first);
        EXPECT_TRUE(p.second == c.second);
        EXPECT_EQ(p.first, model.back().first);
        EXPECT_TRUE(p.second == model.back().second);
        model.pop_back();
        return p;
      };
      auto both_push_marked = [&](int v, const markset& m) {
        plain.push_marked(v, m);
        compressed.push_marked(v, m);
        model.emplace_back(v, m);
      };
      for (int step = 0; step < 80; ++step)
        {
          int top = int(model.size()) - 1;
          unsigned op = gen() % 3;
          // A new position is pushed unmarked with its own position as its value.
          if (op == 0 || model.empty())
            {
              plain.push(top + 1);
              compressed.push(top + 1);
              model.emplace_back(top + 1, markset(t.accs));
            }
          else if (op == 1)
            {
              // A back edge: the top entry comes back marked, possibly with one more mark and a
              // value lowered to a random position no higher than the top.
              auto [ll, m] = both_pop(top);
              if (gen() % 2)
                m.include_mark(int(gen() % 2));
              both_push_marked(std::min<int>(ll, gen() % (top + 1)), m);
            }
          else
            {
              // Leaving the top position: its marks go to the parent. The parent takes the lower
              // value only when the child's value is not its own position, that is, when the child
              // had been lowered.
              auto [ll, m] = both_pop(top);
              if (top > 0)
                {
                  auto [pl, pm] = both_pop(top - 1);
                  pm |= m;
                  if (ll != top)
                    both_push_marked(std::min(ll, pl), pm);
                  else
                    both_push_marked(pl, pm);
                }
            }
          if (!model.empty())
            {
              // After each step both forms must read the same top entry at the deepest position.
              auto p = plain.top(int(model.size()) - 1);
              auto c = compressed.top(int(model.size()) - 1);
              ASSERT_EQ(p.first, c.first) << round;
              ASSERT_TRUE(p.second == c.second) << round;
            }
        }
    }
}

// update_top() changes the top entry in place; a twin stack that pops
// the entry and pushes it back marked must look the same afterwards, for
// each form: same top, same size (a run gives up its last position) and
// same largest size.
template <typename Stack>
void
update_top_matches_pop_and_push(unsigned seed)
{
  std::mt19937 gen(seed);
  for (int round = 0; round < 200; ++round)
    {
      fast_tables t(0, 2);
      Stack updated(t.accs);
      Stack twin(t.accs);
      int depth = 0;
      for (int step = 0; step < 60; ++step)
        {
          // Four steps: push a position, pop the deepest one, or update the top entry with new
          // marks (step 2) or with marks unchanged (step 3).
          unsigned op = gen() % 4;
          markset marks(t.accs);
          if (gen() % 2)
            marks.include_mark(int(gen() % 2));
          if (op == 0 || depth == 0)
            {
              // Positions only grow by one, as a search pushes them.
              if (gen() % 2)
                {
                  updated.push(depth);
                  twin.push(depth);
                }
              else
                {
                  updated.push_marked(depth, marks);
                  twin.push_marked(depth, marks);
                }
              ++depth;
            }
          else if (op == 1)
            {
              updated.pop(depth - 1);
              twin.pop(depth - 1);
              --depth;
            }
          else
            {
              int top = depth - 1;
              // Half the time there is no real bound, since the largest int never lowers the
              // value.
              int at_most = gen() % 2 ? int(gen() % depth)
                                      : std::numeric_limits<int>::max();
              const markset* given = op == 2 ? &marks : nullptr;
              // update_top returns the top value after lowering it to at_most. For example, an old
              // value of 4 with at_most 2 gives 2.
              int value = updated.update_top(top, given, at_most);
              auto [v, m] = twin.pop(top);
              if (given)
                m |= marks;
              twin.push_marked(std::min(v, at_most), m);
              ASSERT_EQ(value, std::min(v, at_most)) << round;
            }
          // For the compressed form an update turns the top run position into a marked entry, so
          // the twin must shrink its run the same way.
          ASSERT_EQ(updated.size(), twin.size()) << round << ' ' << step;
          ASSERT_EQ(updated.max_size(), twin.max_size()) << round;
          if (depth == 0)
            continue;
          auto a = updated.top(depth - 1);
          auto b = twin.top(depth - 1);
          ASSERT_EQ(text(a), text(b)) << round << ' ' << step;
          // The single-field readers must agree with top().
          ASSERT_EQ(updated.top_value(depth - 1), a.first);
          ASSERT_TRUE(updated.top_marks(depth - 1) == a.second);
        }
    }
}

TEST(generic_stack, update_top_is_a_pop_and_a_marked_push)
{
  update_top_matches_pop_and_push<generic_stack>(7);
}

TEST(compressed_generic_stack, update_top_is_a_pop_and_a_marked_push)
{
  update_top_matches_pop_and_push<compressed_generic_stack>(8);
}

TEST(deadstore, holds_one_reference_per_state)
{
  fast_tables t;
  test::counting_automaton a(t, 1, {});
  {
    deadstore d;
    // The store takes over the reference it is given: s is never released by the test, yet no
    // state is live once d is gone.
    const fasttgba_state* s = a.initial_state();
    d.add(s);
    EXPECT_TRUE(d.contains(s));
    const fasttgba_state* copy = a.initial_state();
    // A distinct but equal state is found too.
    EXPECT_TRUE(d.contains(copy));
    EXPECT_EQ(d.size(), 1u);
    EXPECT_DEATH(d.add(copy),
                 test::failed_assertion("deadstore.cc", "!contains(state)"));
    copy->release_reference();
  }
  EXPECT_EQ(a.live(), 0);
}

namespace
{
  // A product of six on-the-fly states by four explicit ones, whose
  // initial state leads to all 24 pairs: states that a packing store may
  // keep packed.
  struct pair_product
  {
    // Members are built in declaration order: t must come before both automata that use it, and p
    // needs both.
    fast_tables t;
    test::counting_automaton left{t, 0, edges_from_0(6)};
    std::unique_ptr<fasttgbaexplicit> right =
      test::make_explicit(t, 0, edges_from_0(4));
    fasttgba_product p{&left, right.get()};

    // One edge from 0 to each of 0 .. n-1, so every state is a direct successor of 0, and the
    // product's initial state has 6 × 4 = 24 successors.
    static std::vector<test::fast_edge>
    edges_from_0(int n)
    {
      std::vector<test::fast_edge> res;
      for (int i = 0; i < n; ++i)
        res.push_back({0, i});
      return res;
    }

    // The 24 pairs, as new states each time.
    std::vector<const fasttgba_state*>
    pairs()
    {
      std::vector<const fasttgba_state*> res;
      const fasttgba_state* s = p.initial_state();
      std::unique_ptr<fasttgba_succ_iterator> it(p.successors(s));
      for (it->to_first(); !it->done(); it->to_next())
        res.push_back(it->destination());
      s->release_reference();
      return res;
    }
  };
}

// A packing dead store keeps a product state that it alone holds as its
// left component and its right one's id, and gives the record back to the
// pool at once; a state also held elsewhere stays whole.  Either way, every
// equal state is found, no other one is, and every reference comes back.
TEST(deadstore, packs_the_product_states_it_alone_holds)
{
  pair_product f;
  auto& left = f.left;
  auto& p = f.p;
  auto pairs = [&] { return f.pairs(); };
  for (bool packing : {true, false})
    {
      SCOPED_TRACE(packing ? "packing" : "whole");
      {
        deadstore d(packing);
        std::vector<const fasttgba_state*> held;
        std::vector<const fasttgba_state*> added = pairs();
        for (std::size_t k = 0; k < added.size(); ++k)
          {
            // Odd k are released without being added, so 12 states go in and only probes with even
            // k should be found.
            if (k % 2)
              {
                added[k]->release_reference();
                continue;
              }
            // For k a multiple of 6, an extra reference is kept, so the store is not the state's
            // only holder and must keep it whole.
            if (k % 3 == 0)
              held.push_back(added[k]->add_reference());
            const fasttgba_state* record = added[k];
            d.add(added[k]);
            // A packed state's record is the next one handed out.
            const fasttgba_state* next = p.initial_state();
            // For example, with packing on, k = 2 is packed and its record comes straight back
            // from initial_state, while k = 0 and k = 6 do not.
            EXPECT_EQ(next == record, packing && k % 3 != 0) << k;
            next->release_reference();
          }
        EXPECT_EQ(d.size(), 12u);
        std::vector<const fasttgba_state*> probes = pairs();
        for (std::size_t k = 0; k < probes.size(); ++k)
          EXPECT_EQ(d.contains(probes[k]), k % 2 == 0) << k;
        // probes[0] equals added[0], which is already stored.
        EXPECT_DEATH(d.add(probes[0]),
                     test::failed_assertion("deadstore.cc",
                                            "!contains(state)"));
        // The probes and the extra references are the test's own and must all be released for the
        // live count to reach zero.
        for (const fasttgba_state* s : probes)
          s->release_reference();
        for (const fasttgba_state* s : held)
          s->release_reference();
      }
      EXPECT_EQ(left.live(), 0);
    }
}

// A search that closes all its open states hands the dead store its whole
// map, with keys kept whole or packed: the larger of the two keeps its
// slots.  Either way the store then finds exactly the states of both, the
// map is empty, and every reference comes back once.
TEST(deadstore, takes_over_a_whole_map_of_open_states)
{
  pair_product f;
  auto& left = f.left;
  auto pairs = [&] { return f.pairs(); };
  // Fewer states in the map than in the store, then more.
  for (std::size_t in_map : {3u, 20u})
    {
      SCOPED_TRACE(in_map);
      {
        deadstore d(true);
        state_index_map m;
        std::vector<const fasttgba_state*> added = pairs();
        ASSERT_EQ(added.size(), 24u);
        for (std::size_t k = 0; k < added.size(); ++k)
          {
            const fasttgba_state* s = added[k];
            // States from in_map onwards go straight into the store.
            if (k >= in_map)
              {
                d.add(s);
                continue;
              }
            m.emplace(s, static_cast<int>(k));
            // Odd entries in the map get a packed key in place of the state, so the map holds both
            // kinds of key when it is handed over.
            if (k % 2 == 0)
              continue;
            auto i = m.find_key(m.tag_of(s), s);
            const fasttgba_state* key = pack_into_key(s);
            ASSERT_TRUE(key);
            i->first = key;
          }
        // All 24 states end up in the store and the map is left empty.
        d.take_all(m);
        EXPECT_TRUE(m.empty());
        EXPECT_EQ(d.size(), 24u);
        std::vector<const fasttgba_state*> probes = pairs();
        for (std::size_t k = 0; k < probes.size(); ++k)
          EXPECT_TRUE(d.contains(probes[k])) << k;
        for (const fasttgba_state* s : probes)
          s->release_reference();
      }
      EXPECT_EQ(left.live(), 0);
    }
}
