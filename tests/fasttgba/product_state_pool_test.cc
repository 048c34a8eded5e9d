// The product state pool hands each thread its own free list and part of a
// chunk; what a thread gives back when it ends or turns to another pool
// must be reused, and a pool destroyed meanwhile must not be touched.

#include "fasttgba/product_state_pool.hh"

#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace vesk;

TEST(product_state_pool, records_released_by_a_thread_that_ended_are_reused)
{
  product_state_pool p(48);
  std::vector<void*> records;
  for (std::size_t i = 0; i < p.records_per_chunk(); ++i)
    records.push_back(p.allocate());
  ASSERT_EQ(p.chunk_count(), 1u);
  std::thread([&] {
    for (void* r : records)
      p.release(r);
  }).join();
  // The first chunk is full: every record must come from the ended
  // thread's list, not from a new chunk.
  for (std::size_t i = 0; i < p.records_per_chunk(); ++i)
    p.allocate();
  EXPECT_EQ(p.chunk_count(), 1u);
}

// Threads that hold a share of a pool at once each carve a chunk of their
// own, and give back what is left of it when they end: the pool keeps
// every such part, so that threads coming after them carve those before
// mapping anything, round after round.
TEST(product_state_pool, parts_of_chunks_given_back_together_are_all_reused)
{
  product_state_pool p(48);
  const int threads = 3;
  for (int round = 0; round < 20; ++round)
    {
      std::barrier<> sync(threads);
      std::vector<std::thread> running;
      for (int t = 0; t < threads; ++t)
        running.emplace_back([&] {
          void* record = p.allocate();
          // Every thread holds its share before any gives one back.
          sync.arrive_and_wait();
          p.release(record);
        });
      for (std::thread& t : running)
        t.join();
      ASSERT_EQ(p.chunk_count(), std::size_t(threads)) << round;
    }
}

// A pool that outgrows its first chunk maps larger ones (aligned on huge
// pages): four chunks' worth of records fit in two, each record apart from
// every other.
TEST(product_state_pool, later_chunks_are_larger)
{
  product_state_pool p(48);
  std::vector<char*> records;
  std::size_t n = 4 * p.records_per_chunk();
  for (std::size_t i = 0; i < n; ++i)
    {
      records.push_back(static_cast<char*>(p.allocate()));
      std::fill(records.back(), records.back() + 48, static_cast<char>(i));
    }
  EXPECT_EQ(p.chunk_count(), 2u);
  std::vector<char*> sorted = records;
  std::sort(sorted.begin(), sorted.end());
  for (std::size_t i = 1; i < n; ++i)
    ASSERT_GE(sorted[i] - sorted[i - 1], 48) << i;
  for (std::size_t i = 0; i < n; ++i)
    ASSERT_EQ(records[i][47], static_cast<char>(i)) << i;
  for (char* r : records)
    p.release(r);
}

TEST(product_state_pool, one_thread_alternating_pools_reuses_most_recent_first)
{
  product_state_pool a(48);
  product_state_pool b(48);
  void* a1 = a.allocate();
  void* b1 = b.allocate();
  void* a2 = a.allocate();
  a.release(a1);
  b.release(b1);
  a.release(a2);
  void* b2 = b.allocate();
  EXPECT_EQ(b2, b1);
  EXPECT_EQ(a.allocate(), a2);
  EXPECT_EQ(a.allocate(), a1);
  // Then the rest of the chunk, where the pool left off.
  void* a3 = a.allocate();
  EXPECT_EQ(static_cast<char*>(a3), static_cast<char*>(a1) + 2 * 48);
  EXPECT_EQ(a.chunk_count(), 1u);
  EXPECT_EQ(b.chunk_count(), 1u);
}

// Past two batches, a thread's releases go through its reserve and the
// pool: it still gets every record back, the most recent first.
TEST(product_state_pool, one_thread_reuses_many_batches_most_recent_first)
{
  product_state_pool p(48);
  const std::size_t n = 3 * product_state_pool::batch_records + 10;
  std::vector<void*> records;
  for (std::size_t i = 0; i < n; ++i)
    records.push_back(p.allocate());
  for (void* r : records)
    p.release(r);
  for (std::size_t i = n; i-- > 0;)
    ASSERT_EQ(p.allocate(), records[i]) << i;
  EXPECT_EQ(p.chunk_count(), 1u);
}

TEST(product_state_pool, a_share_of_a_destroyed_pool_is_left_alone)
{
  auto* p = new product_state_pool(48);
  std::mutex m;
  std::condition_variable cv;
  int step = 0;
  auto wait_for = [&](int s) {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return step >= s; });
  };
  auto go = [&](int s) {
    {
      std::lock_guard<std::mutex> lock(m);
      step = s;
    }
    cv.notify_all();
  };
  std::vector<std::unique_ptr<product_state_pool>> others;
  std::thread t([&] {
    // The thread's share now holds a record of p.
    p->release(p->allocate());
    go(1);
    wait_for(2);
    // Turning to as many other pools as a thread holds shares of gives
    // up the share of p, which is gone: its chunks are unmapped and its
    // object freed (AddressSanitizer or a fault would tell if they were
    // touched).
    for (auto& q : others)
      q->release(q->allocate());
  });
  wait_for(1);
  delete p;
  for (std::size_t i = 0; i < product_state_pool::shares_per_thread; ++i)
    others.push_back(std::make_unique<product_state_pool>(48));
  go(2);
  t.join();
  for (auto& q : others)
    EXPECT_EQ(q->chunk_count(), 1u);
}

// A thread that alternates between more pools than it holds shares of
// gives shares up and takes them back: every record released is reused,
// each pool's most recent first, and no pool maps a second chunk.
TEST(product_state_pool, a_thread_alternating_many_pools_reuses_every_record)
{
  const std::size_t n = product_state_pool::shares_per_thread + 2;
  std::vector<std::unique_ptr<product_state_pool>> pools;
  for (std::size_t i = 0; i < n; ++i)
    pools.push_back(std::make_unique<product_state_pool>(48));
  std::vector<std::vector<void*>> held(n);
  for (int round = 0; round < 3; ++round)
    for (std::size_t i = 0; i < n; ++i)
      held[i].push_back(pools[i]->allocate());
  for (std::size_t i = 0; i < n; ++i)
    for (void* r : held[i])
      pools[i]->release(r);
  for (int round = 0; round < 3; ++round)
    for (std::size_t i = 0; i < n; ++i)
      EXPECT_EQ(pools[i]->allocate(), held[i][2 - round]) << i;
  for (auto& p : pools)
    EXPECT_EQ(p->chunk_count(), 1u);
}

// A product of three products over a system with pools of its own makes a
// thread alternate between eight pools at every step: it keeps a share of
// each, so that the records it released stay its own instead of going back
// to their pools (and another thread asking for one gets a fresh one).
TEST(product_state_pool, a_thread_keeps_a_share_of_eight_pools)
{
  const std::size_t n = 8;
  std::vector<std::unique_ptr<product_state_pool>> pools;
  for (std::size_t i = 0; i < n; ++i)
    pools.push_back(std::make_unique<product_state_pool>(48));
  std::vector<void*> released(n);
  for (int round = 0; round < 3; ++round)
    for (std::size_t i = 0; i < n; ++i)
      {
        released[i] = pools[i]->allocate();
        pools[i]->release(released[i]);
      }
  std::vector<void*> elsewhere(n);
  std::thread([&] {
    for (std::size_t i = 0; i < n; ++i)
      elsewhere[i] = pools[i]->allocate();
  }).join();
  for (std::size_t i = 0; i < n; ++i)
    EXPECT_NE(elsewhere[i], released[i]) << i;
}

namespace
{
  constexpr std::size_t record_bytes = 48;

  // Thread t's records of round r are filled with this byte: a record
  // handed to two threads at once shows the other's.
  unsigned char
  tag_of(int t, int r, int rounds)
  {
    return static_cast<unsigned char>(1 + t * rounds + r);
  }

  bool
  filled_with(const void* record, unsigned char tag)
  {
    auto* bytes = static_cast<const unsigned char*>(record);
    return std::all_of(bytes, bytes + record_bytes,
                       [tag](unsigned char b) { return b == tag; });
  }

  // The pools a thread turns to, more than it holds shares of, so that
  // turning to all of them gives up its share of any other pool.
  std::vector<std::unique_ptr<product_state_pool>>
  more_pools_than_shares()
  {
    std::vector<std::unique_ptr<product_state_pool>> res;
    for (std::size_t i = 0; i < product_state_pool::shares_per_thread; ++i)
      res.push_back(std::make_unique<product_state_pool>(record_bytes));
    return res;
  }

  void
  turn_to(const std::vector<std::unique_ptr<product_state_pool>>& pools)
  {
    for (const auto& q : pools)
      q->release(q->allocate());
  }

  // How threads share one pool, round after round: how many allocate from
  // it at once, whether each one's records are released by the next
  // thread, and whether each turns, between rounds, to more pools than it
  // holds shares of, giving its share of the pool up and taking one again.
  struct sharing_case
  {
    const char* name;
    int threads;
    bool handed_on;
    bool turns_away;
  };

  void
  PrintTo(const sharing_case& c, std::ostream* os)
  {
    *os << c.name;
  }

  class shared_pool : public ::testing::TestWithParam<sharing_case>
  {
  };
}

// Every record is held by one thread at a time, and what the threads
// released is reused once they ended: a thread that asks for as many
// records as they held in a round gets records that they had.
TEST_P(shared_pool, records_are_held_by_one_thread_and_reused_after_it)
{
  const sharing_case& c = GetParam();
  const int rounds = 6;
  const std::size_t per_round = 700;
  product_state_pool p(record_bytes);
  std::vector<std::unique_ptr<product_state_pool>> others;
  if (c.turns_away)
    others = more_pools_than_shares();
  std::barrier<> sync(c.threads);
  std::vector<std::vector<void*>> held(c.threads);
  std::vector<std::vector<void*>> seen(c.threads);
  std::vector<std::size_t> foreign(c.threads, 0);
  auto work = [&](int t) {
    for (int r = 0; r < rounds; ++r)
      {
        unsigned char tag = tag_of(t, r, rounds);
        for (std::size_t i = 0; i < per_round; ++i)
          {
            void* record = p.allocate();
            std::memset(record, tag, record_bytes);
            held[t].push_back(record);
            seen[t].push_back(record);
          }
        // Every thread has filled its records before any reads them, and
        // read them before any releases them.
        sync.arrive_and_wait();
        foreign[t] +=
          std::count_if(held[t].begin(), held[t].end(), [tag](void* record) {
            return !filled_with(record, tag);
          });
        sync.arrive_and_wait();
        int from = c.handed_on ? (t + c.threads - 1) % c.threads : t;
        for (void* record : held[from])
          p.release(record);
        held[from].clear();
        sync.arrive_and_wait();
        if (c.turns_away)
          turn_to(others);
      }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < c.threads; ++t)
    threads.emplace_back(work, t);
  for (std::thread& t : threads)
    t.join();
  for (int t = 0; t < c.threads; ++t)
    EXPECT_EQ(foreign[t], 0u) << "thread " << t;
  std::set<void*> had;
  for (const std::vector<void*>& s : seen)
    had.insert(s.begin(), s.end());
  std::size_t chunks = p.chunk_count();
  for (std::size_t i = 0; i < c.threads * per_round; ++i)
    ASSERT_TRUE(had.count(p.allocate())) << i;
  EXPECT_EQ(p.chunk_count(), chunks);
}

INSTANTIATE_TEST_SUITE_P(
  product_state_pool, shared_pool,
  ::testing::Values(sharing_case{"several_allocate_at_once", 4, false, false},
                    sharing_case{"released_by_another", 2, true, false},
                    sharing_case{"shares_given_up_each_round", 3, false, true},
                    sharing_case{"released_by_another_between_shares", 4, true,
                                 true}),
  [](const ::testing::TestParamInfo<sharing_case>& i) {
    return std::string(i.param.name);
  });

namespace
{
  // What threads that hold a share of a pool do while it is destroyed:
  // end, or turn to more pools than they hold shares of.  Either gives the
  // share up at the moment the pool goes.
  class destroyed_pool : public ::testing::TestWithParam<bool>
  {
  };
}

// No thread touches the destroyed pool (the sanitizers tell), and what the
// threads gave back of the other pools is reused.
TEST_P(destroyed_pool, threads_giving_up_their_share_leave_it_alone)
{
  const bool turn_away = GetParam();
  const int thread_count = 4;
  auto* p = new product_state_pool(record_bytes);
  std::vector<std::unique_ptr<product_state_pool>> others =
    more_pools_than_shares();
  std::barrier<> sync(thread_count + 1);
  std::vector<std::vector<void*>> seen(thread_count);
  auto turn_to_others = [&](int t) {
    for (const auto& q : others)
      {
        void* record = q->allocate();
        seen[t].push_back(record);
        q->release(record);
      }
  };
  auto work = [&](int t) {
    turn_to_others(t);
    // Last: the thread's share of p, which holds a few records of it, is
    // the last one it gives up when it turns away.
    std::vector<void*> records;
    for (int i = 0; i < 8; ++i)
      records.push_back(p->allocate());
    for (void* record : records)
      p->release(record);
    sync.arrive_and_wait();
    if (turn_away)
      turn_to_others(t);
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < thread_count; ++t)
    threads.emplace_back(work, t);
  sync.arrive_and_wait();
  delete p;
  for (std::thread& t : threads)
    t.join();
  std::set<void*> had;
  for (const std::vector<void*>& s : seen)
    had.insert(s.begin(), s.end());
  for (const auto& q : others)
    EXPECT_TRUE(had.count(q->allocate()));
}

INSTANTIATE_TEST_SUITE_P(product_state_pool, destroyed_pool,
                         ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) {
                           return std::string(i.param ? "threads_turn_away"
                                                      : "threads_end");
                         });

namespace
{
  // Who gives back the records that the workers of a round hold at once:
  // the workers themselves, just before they all end; a thread that
  // outlives them (as the caller of a parallel check tears down its
  // tables), after they ended; or half each.
  enum class released_by
  {
    workers,
    survivor,
    both,
  };

  // How many of the n records that a worker holds it leaves to the
  // survivor.
  std::size_t
  left_to_survivor(released_by who, std::size_t n)
  {
    switch (who)
      {
      case released_by::workers:
        return 0;
      case released_by::survivor:
        return n;
      case released_by::both:
        return n / 2;
      }
    return n;
  }

  struct rounds_case
  {
    const char* name;
    int workers;
    std::size_t records;
    released_by who;
  };

  void
  PrintTo(const rounds_case& c, std::ostream* os)
  {
    *os << c.name;
  }

  class rounds_of_threads : public ::testing::TestWithParam<rounds_case>
  {
  };
}

// Every round asks for what the first one asked for: once the first round
// has mapped its chunks, the records given back (and the parts of chunks
// left) serve every later round, whichever thread released them.
TEST_P(rounds_of_threads, map_no_chunk_after_the_first_round)
{
  const rounds_case& c = GetParam();
  product_state_pool p(record_bytes);
  std::size_t first = 0;
  for (int round = 0; round < 12; ++round)
    {
      std::barrier<> sync(c.workers);
      std::vector<std::vector<void*>> held(c.workers);
      std::vector<std::thread> running;
      for (int t = 0; t < c.workers; ++t)
        running.emplace_back([&, t] {
          for (std::size_t i = 0; i < c.records; ++i)
            held[t].push_back(p.allocate());
          // Every worker holds its records before any gives one back.
          sync.arrive_and_wait();
          std::size_t kept = left_to_survivor(c.who, held[t].size());
          for (std::size_t i = kept; i < held[t].size(); ++i)
            p.release(held[t][i]);
          held[t].resize(kept);
        });
      for (std::thread& t : running)
        t.join();
      for (const std::vector<void*>& records : held)
        for (void* r : records)
          p.release(r);
      if (round == 0)
        first = p.chunk_count();
      ASSERT_EQ(p.chunk_count(), first) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(
  product_state_pool, rounds_of_threads,
  ::testing::Values(
    rounds_case{"workers_end_together", 4, 20000, released_by::workers},
    rounds_case{"one_worker_then_a_survivor", 1, 20000, released_by::survivor},
    rounds_case{"workers_then_a_survivor", 4, 20000, released_by::survivor},
    rounds_case{"workers_and_a_survivor", 4, 20000, released_by::both},
    rounds_case{"many_workers_few_records", 8, 300, released_by::both}),
  [](const ::testing::TestParamInfo<rounds_case>& i) {
    return std::string(i.param.name);
  });

// A thread that released many records and lives on keeps at most two
// batches of them: another thread asking for as many gets all the others
// back before it carves a new place of its part of a chunk.
TEST(product_state_pool, a_thread_that_lives_on_keeps_at_most_two_batches)
{
  product_state_pool p(record_bytes);
  const std::size_t n = 5000;
  std::vector<void*> records;
  for (std::size_t i = 0; i < n; ++i)
    records.push_back(p.allocate());
  std::mutex m;
  std::condition_variable cv;
  bool released = false;
  bool done = false;
  std::thread keeper([&] {
    for (void* r : records)
      p.release(r);
    std::unique_lock<std::mutex> lock(m);
    released = true;
    cv.notify_all();
    cv.wait(lock, [&] { return done; });
  });
  {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return released; });
  }
  std::set<void*> had(records.begin(), records.end());
  std::size_t reused = 0;
  for (std::size_t i = 0; i < n; ++i)
    reused += had.count(p.allocate());
  EXPECT_GE(reused, n - 2 * product_state_pool::batch_records);
  EXPECT_EQ(p.chunk_count(), 1u);
  {
    std::lock_guard<std::mutex> lock(m);
    done = true;
  }
  cv.notify_all();
  keeper.join();
}
