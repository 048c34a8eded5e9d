// The shared structures of the parallel check over fast states: the two
// union-finds, the request queue, the open set and the shared hash table.

#include "fasttgbaalgos/ec/concur/lockfree_table.hh"
#include "fasttgbaalgos/ec/concur/openset.hh"
#include "fasttgbaalgos/ec/concur/queue.hh"
#include "fasttgbaalgos/ec/concur/sharedhashtable.hh"
#include "fasttgbaalgos/ec/concur/uf.hh"
#include "support/death.hh"
#include "support/fast_automata.hh"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace vesk;

namespace
{
  // Counted states s0, s1, ... (new objects, one reference each, given
  // back by the fixture).
  struct states
  {
    test::fast_tables t{0, 2};
    test::counting_automaton a{t, 0, {}};
    std::vector<const fasttgba_state*> s;

    explicit states(int n)
    {
      for (int i = 0; i < n; ++i)
        s.push_back(a.state_numbered(i));
    }
    ~states()
    {
      for (const fasttgba_state* x : s)
        x->release_reference();
    }
    markset
    marks(std::initializer_list<int> m) const
    {
      return t.make_marks(m);
    }
  };

  using uf_maker = std::function<uf*(int)>;

  std::string
  word_text(const markset& m)
  {
    return std::to_string(m.to_word());
  }

  class both_ufs : public ::testing::TestWithParam<int>
  {
  protected:
    std::unique_ptr<uf>
    make(int threads)
    {
      if (GetParam())
        return std::make_unique<uf_fine_grain>(threads);
      return std::make_unique<uf_lock_free>(threads);
    }
  };
}

TEST_P(both_ufs, make_set_counts_each_state_once)
{
  states st(3);
  testing::internal::CaptureStdout();
  {
    auto u = make(2);
    EXPECT_TRUE(u->make_set(st.s[0], 0));
    // An equal state of another object is the same key.
    const fasttgba_state* copy = st.a.state_numbered(0);
    EXPECT_FALSE(u->make_set(copy, 1));
    copy->release_reference();
    EXPECT_TRUE(u->make_set(st.s[1], 1));
    EXPECT_EQ(u->inserted_count(), 2);
    EXPECT_FALSE(u->is_dead(st.s[2]));
    EXPECT_FALSE(u->is_dead(st.s[0]));
  }
  testing::internal::GetCapturedStdout();
  // The copy is gone; a reference the table kept would show as a leak.
  EXPECT_EQ(st.a.live(), 3);
}

TEST_P(both_ufs, unite_returns_the_union_marks_only_when_marks_are_brought)
{
  states st(4);
  testing::internal::CaptureStdout();
  {
    auto u = make(1);
    for (const fasttgba_state* x : st.s)
      u->make_set(x, 0);
    bool dead = false;
    // b's set holds {1}.
    EXPECT_EQ(word_text(u->unite(st.s[1], st.s[2], st.marks({1}), &dead)),
              "2");
    EXPECT_FALSE(dead);
    // Without marks, the lock-free union's marks are not read; the
    // fine-grained one reads both roots under their locks anyway.
    EXPECT_EQ(word_text(u->unite(st.s[3], st.s[1], st.marks({}), &dead)),
              GetParam() ? "2" : "0");
    // With marks, they are, including those the linked root brought.
    EXPECT_EQ(word_text(u->unite(st.s[0], st.s[1], st.marks({0}), &dead)),
              "3");
    EXPECT_EQ(word_text(u->unite(st.s[0], st.s[3], st.marks({0}), &dead)),
              "3");
  }
  testing::internal::GetCapturedStdout();
}

TEST_P(both_ufs, a_dead_union_reports_dead)
{
  states st(3);
  testing::internal::CaptureStdout();
  {
    auto u = make(1);
    for (const fasttgba_state* x : st.s)
      u->make_set(x, 0);
    u->make_dead(st.s[0]);
    EXPECT_TRUE(u->is_dead(st.s[0]));
    bool dead = false;
    EXPECT_EQ(word_text(u->unite(st.s[1], st.s[0], st.marks({1}), &dead)),
              "2");
    EXPECT_TRUE(dead);
    EXPECT_TRUE(u->is_dead(st.s[1]));
    EXPECT_FALSE(u->is_dead(st.s[2]));
    // Two members of the dead set: the union is that set, dead, whether
    // marks come with it or not.
    for (const markset& m : {st.marks({}), st.marks({1}), st.marks({0})})
      {
        dead = false;
        u->unite(st.s[0], st.s[1], m, &dead);
        EXPECT_TRUE(dead) << word_text(m);
      }
  }
  testing::internal::GetCapturedStdout();
}

// Threads unite random pairs of one set of states, each union bringing
// some of marks 0 to 2, and kill some sets; the partition, each set's marks
// and the deaths agree with a sequential union-find of the same
// operations, and every union answers at least the marks it brought.
// Most unions meet two states of one set whose root holds their marks
// already.
TEST_P(both_ufs, threads_agree_with_a_sequential_union_find)
{
  test::fast_tables t(0, 4);
  std::vector<test::fast_edge> none;
  auto a = test::make_explicit(t, 0, none);
  const int n = 200;
  std::vector<const fasttgba_state*> s;
  for (int i = 0; i < n; ++i)
    s.push_back(a->make_state(i)->add_reference());
  std::mt19937 gen(7);
  std::uniform_int_distribution<int> pick(0, n - 1);
  std::uniform_int_distribution<std::uint32_t> some_marks(0, 7);
  struct union_op
  {
    int x, y;
    std::uint32_t marks;
  };
  std::vector<union_op> unions;
  for (int i = 0; i < 4 * 150; ++i)
    unions.push_back({pick(gen), pick(gen), some_marks(gen) & some_marks(gen)});
  // The reference.
  std::vector<int> parent(n);
  for (int i = 0; i < n; ++i)
    parent[i] = i;
  std::function<int(int)> find = [&](int x) {
    return parent[x] == x ? x : parent[x] = find(parent[x]);
  };
  for (const union_op& o : unions)
    parent[find(o.x)] = find(o.y);
  std::vector<std::uint32_t> set_marks(n, 0);
  for (const union_op& o : unions)
    set_marks[find(o.x)] |= o.marks;
  testing::internal::CaptureStdout();
  {
    auto u = make(4);
    for (int i = 0; i < n; ++i)
      u->make_set(s[i], 0);
    std::atomic<int> short_answers{0};
    std::vector<std::thread> threads;
    for (int k = 0; k < 4; ++k)
      threads.emplace_back([&, k] {
        bool dead;
        for (int i = k; i < static_cast<int>(unions.size()); i += 4)
          {
            const union_op& o = unions[i];
            std::uint32_t got =
              u->unite(s[o.x], s[o.y], markset(t.accs) | o.marks, &dead)
                .to_word();
            if ((got & o.marks) != o.marks)
              ++short_answers;
          }
      });
    for (std::thread& th : threads)
      th.join();
    EXPECT_EQ(short_answers.load(), 0);
    // Mark 3, which no union brought, shows each set's marks as the union
    // of a state with itself answers them.
    for (int i = 0; i < n; ++i)
      {
        bool dead = true;
        std::uint32_t got =
          u->unite(s[i], s[i], markset(t.accs) | 8u, &dead).to_word();
        EXPECT_EQ(got, set_marks[find(i)] | 8u) << i;
        EXPECT_FALSE(dead) << i;
      }
    // Killing one state of a set kills exactly that set.
    u->make_dead(s[0]);
    for (int i = 0; i < n; ++i)
      EXPECT_EQ(u->is_dead(s[i]), find(i) == find(0)) << i;
  }
  testing::internal::GetCapturedStdout();
  for (const fasttgba_state* x : s)
    x->release_reference();
}

INSTANTIATE_TEST_SUITE_P(uf, both_ufs, ::testing::Values(0, 1),
                         [](const auto& info) {
                           return info.param ? "fine_grain" : "lock_free";
                         });

TEST(uf_lock_free, make_and_unite_inserts_and_carries_marks)
{
  states st(3);
  testing::internal::CaptureStdout();
  {
    uf_lock_free u(2);
    bool dead = false;
    EXPECT_EQ(u.make_and_unite(st.s[0], st.s[1], 2, &dead, 1), 2);
    EXPECT_EQ(u.make_and_unite(st.s[1], st.s[2], 1, &dead, 0), 3);
    EXPECT_EQ(u.inserted_count(), 3);
    EXPECT_FALSE(dead);
    u.make_set_dead(st.s[2], 0);
    EXPECT_TRUE(u.is_dead(st.s[0]));
    // Only a node directly under the dead set is seen by the direct test.
    EXPECT_TRUE(u.is_dead_direct(st.s[2]) || u.is_dead_direct(st.s[0])
                || u.is_dead_direct(st.s[1]));
    EXPECT_EQ(u.make_and_unite(st.s[0], st.s[2], 1, &dead, 0), 1);
    EXPECT_TRUE(dead);
  }
  testing::internal::GetCapturedStdout();
}

// Every member of a dead set is seen dead, not only the one whose node
// hangs under the dead node; states inserted before any death are not.
TEST(uf_lock_free, make_set_is_dead_sees_every_member_of_a_dead_set)
{
  states st(5);
  testing::internal::CaptureStdout();
  {
    uf_lock_free u(1);
    bool inserted = false;
    for (int i = 0; i < 4; ++i)
      {
        EXPECT_FALSE(u.make_set_is_dead(st.s[i], 0, &inserted)) << i;
        EXPECT_TRUE(inserted) << i;
        EXPECT_FALSE(u.is_dead(st.s[i])) << i;
      }
    bool dead = false;
    for (int i = 1; i < 3; ++i)
      u.unite(st.s[i - 1], st.s[i], markset(st.t.accs), &dead);
    u.make_dead(st.s[2]);
    // Only the root hangs under the dead node (finds compress the paths:
    // count first).
    int direct = 0;
    for (int i = 0; i < 4; ++i)
      direct += u.is_dead_direct(st.s[i]);
    EXPECT_EQ(direct, 1);
    for (int i = 0; i < 4; ++i)
      {
        EXPECT_EQ(u.make_set_is_dead(st.s[i], 0, &inserted), i < 3) << i;
        EXPECT_FALSE(inserted) << i;
      }
    EXPECT_FALSE(u.make_set_is_dead(st.s[4], 0, &inserted));
    EXPECT_TRUE(inserted);
    EXPECT_EQ(u.inserted_count(), 5);
  }
  testing::internal::GetCapturedStdout();
}

TEST(shared_structures, summaries_are_printed_only_after_insertions)
{
  states st(1);
  testing::internal::CaptureStdout();
  {
    uf_lock_free u(1);
    openset os(1);
    sharedhashtable sht(1);
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  testing::internal::CaptureStdout();
  {
    uf_lock_free u(1);
    u.make_set(st.s[0], 0);
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "probe:0  density:0.0% count:0        ");
  testing::internal::CaptureStdout();
  {
    sharedhashtable sht(1);
    const fasttgba_state* stored = nullptr;
    EXPECT_TRUE(sht.insert(st.s[0], &stored));
    EXPECT_EQ(stored, st.s[0]);
    EXPECT_TRUE(sht.contains(st.s[0]));
    const fasttgba_state* copy = st.a.state_numbered(0);
    EXPECT_FALSE(sht.insert(copy, &stored));
    EXPECT_EQ(stored, st.s[0]);
    copy->release_reference();
    EXPECT_EQ(sht.inserted(), 1);
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "probe:0  density:0.0% count:0        ");
  testing::internal::CaptureStdout();
  {
    openset os(2);
    EXPECT_TRUE(os.push(st.s[0]));
    EXPECT_FALSE(os.push(st.s[0]));
    EXPECT_EQ(os.pop(1), st.s[0]);
    EXPECT_EQ(os.pop(0), nullptr);
    EXPECT_EQ(os.inserted(), 1);
  }
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("probe:0  density:0.0% count:0        [0x0] 0x", 0), 0)
    << out;
  EXPECT_NE(out.find("...\n"), std::string::npos);
  EXPECT_EQ(st.a.live(), 1);
}

// Explicit states hash to their numbers, whose high bits are alike.  Eight
// runs of states numbered in a row, inserted in turn (as workers exploring
// eight regions would), must still find room in a shared table: it doubles
// as it fills (from 2^12 entries to 2^18 here, 6 copies) instead of starting
// copy after copy at the same size while each key probes a long crowded
// chain.
TEST(shared_structures, states_numbered_in_a_row_spread_over_the_table)
{
  test::fast_tables t(0, 0);
  auto a = test::make_explicit(t, 0, {});
  const int runs = 8;
  const int length = 25000;
  std::vector<const fasttgba_state*> s;
  for (int i = 0; i < runs * length; ++i)
    s.push_back(a->make_state(i));
  lockfree_table* table = lockfree_table_create(&state_key_traits, 12);
  for (int k = 0; k < length; ++k)
    for (int r = 0; r < runs; ++r)
      lockfree_table_compare_and_set(table, s[r * length + k], EXPECT_ABSENT,
                                     1, nullptr, 0);
  EXPECT_LE(table->copies_started, 8);
  for (int i = 0; i < runs * length; i += 997)
    EXPECT_EQ(lockfree_table_get(table, s[i]), 1u) << i;
  lockfree_table_destroy(table);
}

TEST(queue, each_list_keeps_its_order_and_consumers_poll_round_robin)
{
  queue q(2);
  EXPECT_EQ(q.poll(), nullptr);  // list 0
  q.enqueue(0, 4, nullptr, nullptr, 1);
  q.enqueue(0, 4, nullptr, nullptr, 2);
  q.enqueue(1, 8, nullptr, nullptr, 3);
  std::vector<int> seen;
  for (int i = 0; i < 5; ++i)
    if (lf_queue_request* r = q.poll())
      seen.push_back(r->marks);
  EXPECT_EQ(seen, (std::vector<int>{3, 1, 2}));
}

TEST(queue, leftover_requests_give_their_states_back)
{
  states st(2);
  {
    queue q(1);
    q.enqueue(0, 4, st.s[0]->add_reference(), st.s[1]->add_reference(), 0);
    q.enqueue(0, 8, st.s[1]->add_reference(), nullptr, 0);
  }
  // Only the fixture's references are left: releasing them frees all.
  for (const fasttgba_state* x : st.s)
    x->release_reference();
  st.s.clear();
  EXPECT_EQ(st.a.live(), 0);
}

// The consumers poll the lists round-robin and count their rounds in
// lists: a queue without lists is refused when it is made.
TEST(queue_death, a_queue_has_at_least_one_list)
{
  EXPECT_DEATH(queue(0), test::failed_assertion("queue.cc", "count > 0"));
}

TEST(uf_fine_grain_death, unsupported_operations_and_unknown_states)
{
  states st(2);
  uf_fine_grain u(1);
  bool dead;
  EXPECT_DEATH(u.make_and_unite(st.s[0], st.s[1], 0, &dead, 0),
               test::failed_assertion("uf.cc", "false"));
  EXPECT_DEATH(u.is_dead_direct(st.s[0]),
               test::failed_assertion("uf.cc", "false"));
  EXPECT_DEATH(u.make_set_dead(st.s[0], 0),
               test::failed_assertion("uf.cc", "false"));
  EXPECT_DEATH(u.make_dead(st.s[0]), test::failed_assertion("uf.cc", "n"));
  EXPECT_DEATH(u.make_set(nullptr, 0), test::failed_assertion("uf.cc", "key"));
  uf_lock_free l(1);
  EXPECT_DEATH(l.make_dead(nullptr), test::failed_assertion("uf.cc", "key"));
}
