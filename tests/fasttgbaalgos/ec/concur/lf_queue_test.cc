/*
 * Tests the lock-free request queue: enqueue stores a kind, two pointer words and a marks value,
 * and dequeue hands requests back in order, or null when the queue is empty. The first test
 * crosses a block boundary and reads the queue's internal block_, first_block_ and used_ fields.
 * The second runs one producer against several consumers and checks that the requests are shared
 * out exactly once and in order per consumer. The death test checks that destroying a non-empty
 * queue fails an assertion.
 */
#include "fasttgbaalgos/ec/concur/lf_queue.hh"

#include "fasttgbaalgos/ec/concur/keys.hh"
#include "support/death.hh"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

namespace
{
  using namespace vesk;
  using namespace vesk::test;

  TEST(lf_queue, block_boundary_keeps_the_order)
  {
    lf_queue* q = lf_queue_create();
    EXPECT_EQ(lf_queue_dequeue(q), nullptr);
    for (int i = 0; i < 1001; ++i)
      EXPECT_EQ(lf_queue_enqueue(q, i, word(i + 1), word(i + 2), -i), 0);
    // 1001 requests moved the queue past its first block.
    EXPECT_NE(q->block_, q->first_block_);
    EXPECT_EQ(q->used_, 1);
    for (int i = 0; i < 1001; ++i)
      {
        lf_queue_request* r = lf_queue_dequeue(q);
        ASSERT_NE(r, nullptr) << i;
        EXPECT_EQ(r->kind, i);
        EXPECT_EQ(r->first, word(i + 1));
        EXPECT_EQ(r->second, word(i + 2));
        EXPECT_EQ(r->marks, -i);
      }
    EXPECT_EQ(lf_queue_dequeue(q), nullptr);
    lf_queue_destroy(q);
  }

  // One producer, threads - 1 consumers (with one thread the producer
  // drains its own queue): every request comes out once, and each
  // consumer sees its requests in the producer's order.
  TEST(lf_queue, consumers_get_each_request_once_in_order)
  {
    constexpr int requests = 30000;
    for (int threads : {1, 2, 4, 8})
      {
        SCOPED_TRACE(threads);
        lf_queue* q = lf_queue_create();
        std::atomic<bool> produced{false};
        std::vector<std::vector<int>> got(threads);
        auto consume = [&](std::vector<int>& mine, bool until_empty) {
          for (;;)
            {
              // done is read before the dequeue: if the producer had finished by then, a null
              // right afterwards means the queue really is empty.
              bool done = produced.load();
              if (lf_queue_request* r = lf_queue_dequeue(q))
                {
                  // The payload was written before the node was linked.
                  EXPECT_EQ(r->first, word(r->kind + 1));
                  mine.push_back(r->kind);
                }
              else if (done || until_empty)
                return;
            }
        };
        run_threads(threads, [&](int i) {
          if (i == 0)
            {
              for (int k = 0; k < requests; ++k)
                lf_queue_enqueue(q, k, word(k + 1), nullptr, 0);
              produced.store(true);
              // With one thread there is no consumer, so the producer drains the queue itself.
              if (threads == 1)
                consume(got[0], true);
            }
          else
            consume(got[i], false);
        });
        std::vector<int> all;
        for (const std::vector<int>& mine : got)
          {
            // Each consumer sees its share in the producer's order.
            EXPECT_TRUE(std::is_sorted(mine.begin(), mine.end()));
            all.insert(all.end(), mine.begin(), mine.end());
          }
        std::sort(all.begin(), all.end());
        ASSERT_EQ(all.size(), std::size_t{requests});
        // Together the consumers got each of 0..requests-1 exactly once.
        for (int k = 0; k < requests; ++k)
          ASSERT_EQ(all[k], k);
        lf_queue_destroy(q);
      }
  }

  TEST(lf_queue_death, destroying_a_non_empty_queue)
  {
    lf_queue* q = lf_queue_create();
    lf_queue_enqueue(q, 4, nullptr, nullptr, 0);
    // A queue holding one request fails the assertion in lf_queue_destroy; the parent then drains
    // it and destroys it cleanly.
    EXPECT_DEATH(lf_queue_destroy(q),
                 test::failed_assertion_in("lf_queue.cc", "lf_queue_destroy"));
    lf_queue_dequeue(q);
    lf_queue_destroy(q);
  }
}
