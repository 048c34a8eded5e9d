// The product state pool hands each thread its own free list and part of a
// chunk; what a thread gives back when it ends or turns to another pool
// must be reused, and a pool destroyed meanwhile must not be touched.

#include "fasttgba/product_state_pool.hh"

#include <gtest/gtest.h>

#include <condition_variable>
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
  product_state_pool* q = nullptr;
  std::thread t([&] {
    // The thread's share now holds a record of p.
    p->release(p->allocate());
    go(1);
    wait_for(2);
    // Turning to q gives up the share of p, which is gone: its chunks
    // are unmapped and its object freed (AddressSanitizer or a fault
    // would tell if they were touched).
    q->release(q->allocate());
  });
  wait_for(1);
  delete p;
  q = new product_state_pool(48);
  go(2);
  t.join();
  EXPECT_EQ(q->chunk_count(), 1u);
  delete q;
}
