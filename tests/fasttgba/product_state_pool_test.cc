// The product state pool hands each thread its own free list and part of a
// chunk; what a thread gives back when it ends or turns to another pool
// must be reused, and a pool destroyed meanwhile must not be touched.

#include "fasttgba/product_state_pool.hh"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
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
