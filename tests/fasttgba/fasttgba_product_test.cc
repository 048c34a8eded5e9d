/*
 * Tests the product of two automata that share their tables. Its transitions must be the
 * satisfiable pairs of operand transitions, left outermost, with marks either united or taken from
 * the right alone. Its states must compare and hash by their pair of operand states, and the
 * references they hold on operand states must balance. Its records come from a pool that reuses
 * released ones. The helpers turn a state's successors into text records, and reference_pairs
 * builds the expected pairs straight from the operands, so that results from different automata
 * compare directly.
 */
#include "fasttgba/fasttgba_explicit.hh"
#include "fasttgba/fasttgba_product.hh"
#include "support/death.hh"
#include "support/fast_automata.hh"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

using namespace vesk;
using test::counting_automaton;
using test::fast_tables;

namespace
{
  // One transition as text (destination state, condition cube, marks), so that transitions of a
  // product and of its operands can be compared and printed by gtest.
  struct seen_transition
  {
    std::string dst;
    std::string cube;
    std::string marks;

    // All three texts must match; vectors of records are compared with ASSERT_EQ and EXPECT_EQ.
    bool
    operator==(const seen_transition& o) const
    {
      return dst == o.dst && cube == o.cube && marks == o.marks;
    }
  };

  // Lets gtest print a mismatching record as "dst [cube] {marks}".
  std::ostream&
  operator<<(std::ostream& os, const seen_transition& t)
  {
    return os << t.dst << " [" << t.cube << "] {" << t.marks << "}";
  }

  // Records the successors of s in the iterator's own order, so callers can check order as well as
  // content.
  std::vector<seen_transition>
  transitions(const fasttgba& a, const fasttgba_state* s)
  {
    std::vector<seen_transition> res;
    std::unique_ptr<fasttgba_succ_iterator> it(a.successors(s));
    for (it->to_first(); !it->done(); it->to_next())
      {
        const fasttgba_state* d = it->destination();
        res.push_back({a.state_to_string(d), it->condition_cube().to_text(),
                       it->acceptance_marks().marks_to_string()});
        // Only the text is kept, so the reference that destination hands out is given back at
        // once.
        d->release_reference();
      }
    return res;
  }
}

namespace
{
  // Every pair of a left transition of l from ls and a right transition
  // of r from rs whose conjunction is satisfiable, left outermost, read
  // from the operands themselves.
  std::vector<seen_transition>
  reference_pairs(const fasttgba& l, const fasttgba& r,
                  const fasttgba_state* ls, const fasttgba_state* rs,
                  bool right_marks_only)
  {
    std::vector<seen_transition> res;
    std::unique_ptr<fasttgba_succ_iterator> li(l.successors(ls));
    for (li->to_first(); !li->done(); li->to_next())
      {
        // A fresh right iterator for every left transition yields the nested left-outer,
        // right-inner order the product must match.
        std::unique_ptr<fasttgba_succ_iterator> ri(r.successors(rs));
        for (ri->to_first(); !ri->done(); ri->to_next())
          {
            // A pair whose conjoined cube is unsatisfiable is no transition of the product, so it
            // is skipped.
            cube c = li->condition_cube() & ri->condition_cube();
            if (!c.is_satisfiable())
              continue;
            // With right_marks_only the left marks are ignored; otherwise the marks of both sides
            // are united.
            markset m = ri->acceptance_marks();
            if (!right_marks_only)
              m = li->acceptance_marks() | m;
            // Both destinations are printed joined by " -- ", the product's own state text, then
            // released.
            const fasttgba_state* ld = li->destination();
            const fasttgba_state* rd = ri->destination();
            res.push_back({l.state_to_string(ld) + " -- "
                             + r.state_to_string(rd),
                           c.to_text(), m.marks_to_string()});
            ld->release_reference();
            rd->release_reference();
          }
      }
    return res;
  }

  // An operand of the random products: explicit, or on the fly.
  struct operand
  {
    // Exactly one of the two pointers is set, chosen by the constructor; the automaton starts in
    // state 0.
    std::unique_ptr<fasttgbaexplicit> explicit_automaton;
    std::unique_ptr<counting_automaton> counting;

    operand(fast_tables& t, bool on_the_fly,
            const std::vector<test::fast_edge>& edges)
    {
      if (on_the_fly)
        counting = std::make_unique<counting_automaton>(t, 0, edges);
      else
        explicit_automaton = test::make_explicit(t, 0, edges);
    }
    const fasttgba&
    get() const
    {
      // get returns whichever pointer is set, as the common fasttgba base.
      if (counting)
        return *counting;
      return *explicit_automaton;
    }
  };

  // n states with width transitions each under random cubes.
  std::vector<test::fast_edge>
  wide_edges(std::mt19937& gen, int n, int width, int props, int marks)
  {
    std::vector<test::fast_edge> edges;
    // Destinations are drawn uniformly over the n states.
    std::uniform_int_distribution<int> target(0, n - 1);
    // Literal draw per proposition: 0 adds it positively, 1 negatively, and 2 or 3 leave it out,
    // so each proposition appears on half the edges.
    std::uniform_int_distribution<int> literal(0, 3);
    // Each mark is put on an edge when its draw is 0, one time in three.
    std::uniform_int_distribution<int> mark(0, 2);
    for (int s = 0; s < n; ++s)
      for (int k = 0; k < width; ++k)
        {
          test::fast_edge e{s, target(gen)};
          // The literal holds its proposition and whether the draw was 0.
          for (int p = 0; p < props; ++p)
            if (int l = literal(gen); l < 2)
              e.lits.emplace_back(p, l == 0);
          for (int m = 0; m < marks; ++m)
            if (mark(gen) == 0)
              e.marks.push_back(m);
          edges.push_back(e);
        }
    return edges;
  }
}

// The product iterator reads explicit operands in place, keeps one of
// them inside, and matches a left transition with a whole round of at most
// 64 explicit right transitions at once; every other case goes pair by
// pair.  Over every reachable state of random products of each kind, with
// right operands below and above 64 transitions a state, its transitions
// must be the satisfiable pairs read from the operands, in order (as a set
// when shuffled).
TEST(fasttgba_product, transitions_are_the_satisfiable_pairs_of_the_operands)
{
  // One combination of operand kinds, right operand shape, mark policy and iteration order.
  struct case_
  {
    bool left_on_the_fly;
    bool right_on_the_fly;
    int right_width;
    bool right_marks_only;
    bool shuffled;
  };
  std::vector<case_> cases;
  // Explicit and on-the-fly operands on each side, five right shapes and both mark policies: 40
  // in-order cases.
  for (bool lf : {false, true})
    for (bool rf : {false, true})
      for (int width : {0, 5, 64, 65, 70})
        for (bool rmo : {false, true})
          cases.push_back({lf, rf, width, rmo, false});
  // The shuffled cases use an on-the-fly left and an explicit right, with right widths on either
  // side of 64.
  for (int width : {5, 70})
    cases.push_back({true, false, width, false, true});
  // A fixed seed makes every case reproducible.
  std::mt19937 gen(7);
  for (const case_& c : cases)
    {
      SCOPED_TRACE(testing::Message()
                   << "left " << (c.left_on_the_fly ? "on the fly" : "explicit")
                   << ", right "
                   << (c.right_on_the_fly ? "on the fly" : "explicit")
                   << ", width " << c.right_width << ", right marks only "
                   << c.right_marks_only << ", shuffled " << c.shuffled);
      fast_tables t(3, 2);
      operand l(t, c.left_on_the_fly, test::random_edges(gen, 5, 3, 2, 0.4));
      // A width of 0 falls back to random_edges; any other width gives 3 states with that many
      // transitions each.
      operand r(t, c.right_on_the_fly,
                c.right_width ? wide_edges(gen, 3, c.right_width, 3, 2)
                              : test::random_edges(gen, 4, 3, 2, 0.5));
      fasttgba_product p(&l.get(), &r.get(), c.right_marks_only);
      // Each distinct product state, by its text, keeps the first reference met; all of them are
      // released after the walk.
      std::map<std::string, const fasttgba_state*> seen;
      // Breadth-first walk over the reachable product states, starting from the initial one.
      std::deque<const fasttgba_state*> pending{p.initial_state()};
      seen[p.state_to_string(pending.front())] = pending.front();
      while (!pending.empty())
        {
          // The product state gives access to its operand states, from which the expected pairs
          // are rebuilt.
          auto s = dynamic_cast<const fast_product_state*>(pending.front());
          pending.pop_front();
          std::vector<seen_transition> got;
          std::unique_ptr<fasttgba_succ_iterator> it(
            c.shuffled ? p.shuffled_successors(s, 3) : p.successors(s));
          for (it->to_first(); !it->done(); it->to_next())
            {
              const fasttgba_state* d = it->destination();
              got.push_back({p.state_to_string(d),
                             it->condition_cube().to_text(),
                             it->acceptance_marks().marks_to_string()});
              // A state met for the first time is queued and its reference is kept in seen; a
              // state already known gives its extra reference back.
              auto [i, inserted] = seen.emplace(got.back().dst, d);
              if (inserted)
                pending.push_back(d);
              else
                d->release_reference();
            }
          std::vector<seen_transition> expected =
            reference_pairs(l.get(), r.get(), s->left_state(),
                            s->right_state(), c.right_marks_only);
          // Shuffled successors come in another order, so both lists are sorted by their texts
          // before comparing.
          if (c.shuffled)
            {
              auto by_text = [](const seen_transition& a,
                                const seen_transition& b) {
                return std::tie(a.dst, a.cube, a.marks)
                  < std::tie(b.dst, b.cube, b.marks);
              };
              std::sort(got.begin(), got.end(), by_text);
              std::sort(expected.begin(), expected.end(), by_text);
            }
          ASSERT_EQ(got, expected) << "from " << p.state_to_string(s);
        }
      // Gives back the one reference kept for each state, including the initial one.
      for (auto& [text, s] : seen)
        s->release_reference();
    }
}

TEST(fasttgba_product, pairs_left_outermost_skipping_contradictions)
{
  fast_tables t;
  t.add_prop("a");
  t.add_prop("b");
  auto left = test::make_explicit(
    t, 1, {{1, 2, {{0, true}}}, {1, 3, {{0, false}}}});
  auto right = test::make_explicit(
    t, 1, {{1, 4, {{0, true}}}, {1, 5, {{1, true}}}});
  fasttgba_product p(left.get(), right.get());
  const fasttgba_state* s = p.initial_state();
  EXPECT_EQ(p.state_to_string(s), "1 -- 1");
  // a→2 and !a→3 on the left against a→4 and b→5 on the right: (a,a), (a,b) and (!a,b) survive,
  // while !a with a is contradictory and dropped.
  std::vector<seen_transition> expected = {
    {"2 -- 4", "a ", ""}, {"2 -- 5", "a b", ""}, {"3 -- 5", "! a b", ""}};
  EXPECT_EQ(transitions(p, s), expected);
  s->release_reference();
}

TEST(fasttgba_product, an_operand_without_successors_gives_none)
{
  fast_tables t(1);
  auto full = test::make_explicit(t, 1, {{1, 1}, {1, 2}});
  auto dead = test::make_explicit(t, 1, {});
  // A dead operand on either side, or on both, leaves the product with no successors.
  for (auto [l, r] : {std::pair{full.get(), dead.get()},
                      std::pair{dead.get(), full.get()},
                      std::pair{dead.get(), dead.get()}})
    {
      fasttgba_product p(l, r);
      const fasttgba_state* s = p.initial_state();
      // ASan reports the operand iterators if they are not deleted.
      EXPECT_TRUE(transitions(p, s).empty());
      std::unique_ptr<fasttgba_succ_iterator> it(p.successors(s));
      it->to_first();
      EXPECT_TRUE(it->done());
      // Reading a cube from an iterator that is done fails the "!done()" assertion.
      EXPECT_DEATH(it->condition_cube(),
                   test::failed_assertion("fasttgba_product.cc", "!done()"));
      s->release_reference();
    }
}

TEST(fasttgba_product, marks_of_both_sides_or_of_the_right_alone)
{
  fast_tables t(0, 2);
  auto left = test::make_explicit(t, 1, {{1, 1, {}, {0}}});
  auto right = test::make_explicit(t, 1, {{1, 1, {}, {}}, {1, 1, {}, {1}}});
  fasttgba_product both(left.get(), right.get());
  fasttgba_product right_only(left.get(), right.get(), true);
  const fasttgba_state* s = both.initial_state();
  // The left mark 0 is united with each right set, {} and {1}.
  std::vector<seen_transition> union_marks = {{"1 -- 1", "1", "0[m0] "},
                                              {"1 -- 1", "1", "0[m0] 1[m1] "}};
  // With right_marks_only the left mark 0 disappears.
  std::vector<seen_transition> right_marks = {{"1 -- 1", "1", ""},
                                              {"1 -- 1", "1", "1[m1] "}};
  EXPECT_EQ(transitions(both, s), union_marks);
  EXPECT_EQ(transitions(right_only, s), right_marks);
  std::unique_ptr<fasttgba_succ_iterator> it(both.successors(s));
  it->to_first();
  it->to_next();
  // The second transition, as text: its cube, then its marks.
  EXPECT_EQ(both.transition_to_string(it.get()), "1 \\nAcc { 0[m0] 1[m1] }");
  s->release_reference();
}

TEST(fasttgba_product, equal_pairs_are_equal_states_and_references_balance)
{
  fast_tables t;
  counting_automaton left(t, 1, {{1, 3}});
  counting_automaton right(t, 3, {{3, 1}});
  {
    fasttgba_product p(&left, &right);
    const fasttgba_state* x = p.initial_state();
    const fasttgba_state* y = p.initial_state();
    // Two calls give two distinct records that must still compare, test equal and hash alike.
    EXPECT_NE(x, y);
    EXPECT_EQ(x->compare_to(y), 0);
    EXPECT_TRUE(fasttgba_state_ptr_equal()(x, y));
    EXPECT_EQ(x->hash_value(), y->hash_value());
    // mix(1) xor mix(3 xor 0x9e3779b97f4a7c15), computed independently.
    EXPECT_EQ(x->hash_value(), 0xd7dace8d776f1873u);
    // Each of the two product records holds one operand state on each side: 2 × 2 = 4.
    EXPECT_EQ(left.live() + right.live(), 4);
    // Another reference keeps the record, and its operand states, alive after x is released.
    const fasttgba_state* z = x->add_reference();
    x->release_reference();
    EXPECT_EQ(left.live() + right.live(), 4);
    z->release_reference();
    y->release_reference();
    // Releasing the last reference of each record gives its operand states back.
    EXPECT_EQ(left.live() + right.live(), 0);

    const fasttgba_state* init = p.initial_state();
    std::unique_ptr<fasttgba_succ_iterator> it(p.successors(init));
    it->to_first();
    const fasttgba_state* d = it->destination();
    // Left 1→3 and right 3→1 give the pair s3 -- s1.
    EXPECT_EQ(p.state_to_string(d), "s3 -- s1");
    auto pd = dynamic_cast<const fast_product_state*>(d);
    EXPECT_EQ(counting_automaton::number_of(pd->left_state()), 3);
    EXPECT_EQ(counting_automaton::number_of(pd->right_state()), 1);
    EXPECT_GT(d->compare_to(init), 0);
    init->release_reference();
    d->release_reference();
  }
  // Destroying the product leaves no operand state alive.
  EXPECT_EQ(left.live() + right.live(), 0);
}

namespace
{
  // The hash of every reachable state of a, by the state's text.  Each
  // state is met along every transition that reaches it, as a new record
  // each time: all of them must hash alike.
  std::map<std::string, std::size_t>
  reachable_hashes(const fasttgba& a)
  {
    // Hashes are keyed by state text; the hash recorded is that of the first record met.
    std::map<std::string, std::size_t> res;
    std::deque<const fasttgba_state*> todo = {a.initial_state()};
    res[a.state_to_string(todo.front())] = todo.front()->hash_value();
    while (!todo.empty())
      {
        const fasttgba_state* s = todo.front();
        todo.pop_front();
        std::unique_ptr<fasttgba_succ_iterator> it(a.successors(s));
        for (it->to_first(); !it->done(); it->to_next())
          {
            const fasttgba_state* d = it->destination();
            auto [known, added] =
              res.emplace(a.state_to_string(d), d->hash_value());
            // Every later record of the same state must hash like the first.
            EXPECT_EQ(known->second, d->hash_value()) << known->first;
            if (added)
              todo.push_back(d);
            else
              d->release_reference();
          }
        // Each state is released once its successors have been read.
        s->release_reference();
      }
    return res;
  }

  // Every state of n to every state, unlabelled.
  std::vector<test::fast_edge>
  complete_edges(int n)
  {
    // n × n unlabelled edges, so every state reaches every state in one step.
    std::vector<test::fast_edge> edges;
    for (int s = 0; s < n; ++s)
      for (int d = 0; d < n; ++d)
        edges.push_back({s, d});
    return edges;
  }
}

// Automata built apart number their states alike, so products of an
// automaton with itself or a copy pair equal numbers, and every pair shows
// up swapped too.  Over complete graphs, where every pair (and pair of
// pairs) is reachable, no two states may share a hash: neither the
// diagonal nor swapped pairs, whatever the operands' classes.
TEST(fasttgba_product, states_that_differ_hash_apart)
{
  fast_tables t;
  // a and copy are built alike, so their states pair up equally numbered.
  auto a = test::make_explicit(t, 0, complete_edges(20));
  auto copy = test::make_explicit(t, 0, complete_edges(20));
  counting_automaton on_the_fly(t, 0, complete_edges(20));
  auto small = test::make_explicit(t, 0, complete_edges(6));
  fasttgba_product self(a.get(), a.get());
  fasttgba_product with_copy(a.get(), copy.get());
  fasttgba_product mixed(&on_the_fly, a.get());
  fasttgba_product small_square(small.get(), small.get());
  // A product nested as an operand: its states are triples (6 × 6 × 6 = 216).
  fasttgba_product left_nested(&small_square, small.get());
  fasttgba_product square_of_squares(&small_square, &small_square);
  struct
  {
    const char* name;
    const fasttgba& product;
    std::size_t states;
  } cases[] = {
    {"self", self, 20 * 20},
    {"copy", with_copy, 20 * 20},
    {"on the fly", mixed, 20 * 20},
    {"product on the left", left_nested, 6 * 6 * 6},
    {"product of products", square_of_squares, 6 * 6 * 6 * 6},
  };
  for (const auto& c : cases)
    {
      std::map<std::string, std::size_t> hashes = reachable_hashes(c.product);
      // Complete graphs make every pair reachable, so the count of distinct texts is exact.
      ASSERT_EQ(hashes.size(), c.states) << c.name;
      std::set<std::size_t> distinct;
      for (const auto& [text, h] : hashes)
        distinct.insert(h);
      // As many distinct hashes as states: no two states collide.
      EXPECT_EQ(distinct.size(), c.states) << c.name;
    }
  // The walk released every on-the-fly state it was given.
  EXPECT_EQ(on_the_fly.live(), 0);
}

TEST(fasttgba_product, pool_chunks_hold_21843_records_and_reuse_released_ones)
{
  fast_tables t;
  auto a = test::make_explicit(t, 1, {{1, 1}});
  fasttgba_product p(a.get(), a.get());
  EXPECT_EQ(p.pool().records_per_chunk(), 21843u);
  std::vector<const fasttgba_state*> live;
  // Exactly one chunk's worth of live records still fits in the first chunk.
  for (int i = 0; i < 21843; ++i)
    live.push_back(p.initial_state());
  EXPECT_EQ(p.pool().chunk_count(), 1u);
  // A released record is taken again before any new place.
  const fasttgba_state* last = live.back();
  last->release_reference();
  // The freed record is handed out again, so no new place is used.
  live.back() = p.initial_state();
  EXPECT_EQ(live.back(), last);
  EXPECT_EQ(p.pool().chunk_count(), 1u);
  // One record past a full chunk needs a second chunk.
  live.push_back(p.initial_state());
  EXPECT_EQ(p.pool().chunk_count(), 2u);
  for (const fasttgba_state* s : live)
    s->release_reference();
}

TEST(fasttgba_product, operands_must_share_their_tables)
{
  fast_tables t1, t2;
  auto a = test::make_explicit(t1, 1, {});
  auto b = test::make_explicit(t2, 1, {});
  // c takes its propositions from t1 but its marks from t2, so sharing only one of the tables is
  // rejected too.
  fasttgbaexplicit c(t1.aps, t2.accs);
  EXPECT_DEATH(fasttgba_product(a.get(), b.get()),
               test::failed_assertion_in(
                 "fasttgba_product.cc", "fasttgba_product::fasttgba_product"));
  EXPECT_DEATH(fasttgba_product(a.get(), &c),
               test::failed_assertion_in(
                 "fasttgba_product.cc", "fasttgba_product::fasttgba_product"));
  fasttgba_product p(a.get(), a.get());
  const fasttgba_state* s = a->initial_state();
  // A state of the operand, not of the product, fails the assertion on s.
  EXPECT_DEATH(delete p.successors(s),
               test::failed_assertion("fasttgba_product.cc", "s"));
  const fasttgba_state* ps = p.initial_state();
  // Comparing a product state with a non-product state fails the assertion on o.
  EXPECT_DEATH(ps->compare_to(s),
               test::failed_assertion("fasttgba_product.cc", "o"));
  ps->release_reference();
  s->release_reference();
}
