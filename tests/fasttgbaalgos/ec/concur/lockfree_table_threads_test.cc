#include "fasttgbaalgos/ec/concur/lockfree_table.hh"

#include "fasttgbaalgos/ec/concur/keys.hh"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace
{
  using namespace vesk;
  using namespace vesk::test;

  const key_traits word_keys{nullptr, nullptr, nullptr, nullptr};
  const key_traits cloned_boxes{compare_boxes, box_hash, clone_box, free_box};

  // A value read while entries move between generations is the moved
  // value, never a tagged or MOVED word.
  bool
  plain(std::uint64_t v)
  {
    return (v & MOVED) == 0 && v != TOMBSTONE;
  }

  // Threads insert disjoint keys into a scale-4 table, which copies itself
  // many times, nested copies included; meanwhile they read back their own
  // keys (always there) and the others' (there or not, with the right
  // value).  At the end every key is there exactly once.
  TEST(lockfree_table_threads, inserts_across_nested_copies)
  {
    constexpr std::uint64_t keys = 12000;
    for (bool boxed : {false, true})
      for (int threads : {1, 2, 4, 8})
        {
          SCOPED_TRACE(std::to_string(threads) + (boxed ? " boxed" : ""));
          clones = 0;
          frees = 0;
          box_pool pool(keys);
          auto key = [&](std::uint64_t k) {
            return boxed ? static_cast<const void*>(pool[k]) : word(k);
          };
          lockfree_table* t =
            lockfree_table_create(boxed ? &cloned_boxes : &word_keys, 4);
          std::atomic<int> bad{0};
          run_threads(threads, [&](int i) {
            std::mt19937 rng(i);
            for (std::uint64_t k = 1 + i; k <= keys; k += threads)
              {
                if (lockfree_table_compare_and_set(t, key(k), EXPECT_ABSENT,
                                                   k, nullptr, 0) != 0)
                  ++bad;
                std::uint64_t mine = 1 + i + threads * (rng() % ((k - 1 - i) / threads + 1));
                if (lockfree_table_get(t, key(mine)) != mine)
                  ++bad;
                std::uint64_t any = 1 + rng() % keys;
                std::uint64_t v = lockfree_table_get(t, key(any));
                if (v != 0 && v != any)
                  ++bad;
                if (!plain(v))
                  ++bad;
              }
          });
          EXPECT_EQ(bad.load(), 0);
          EXPECT_GE(t->copies_started, 10);
          lockfree_table_cursor* c = lockfree_table_cursor_open(t);
          std::set<std::uint64_t> seen;
          void* out = nullptr;
          while (std::uint64_t v = lockfree_table_cursor_next(c, &out))
            {
              std::uint64_t k = boxed ? static_cast<box*>(out)->n
                                      : reinterpret_cast<std::uintptr_t>(out);
              EXPECT_EQ(v, k);
              EXPECT_TRUE(seen.insert(k).second);
            }
          lockfree_table_cursor_close(c);
          EXPECT_EQ(seen.size(), keys);
          lockfree_table_destroy(t);
          // Every clone, the losers' of a key swap included, given back
          // exactly once.
          EXPECT_EQ(frees.load(), clones.load());
        }
  }

  // Threads bump shared counters by compare-and-set while other keys keep
  // the table copying: no update is lost or doubled by a move.
  TEST(lockfree_table_threads, counters_survive_moves)
  {
    constexpr std::uint64_t counters = 16;
    constexpr int bumps = 300;
    for (int threads : {1, 2, 4, 8})
      {
        SCOPED_TRACE(threads);
        lockfree_table* t = lockfree_table_create(&word_keys, 4);
        for (std::uint64_t c = 1; c <= counters; ++c)
          lockfree_table_compare_and_set(t, word(c), EXPECT_ABSENT, 1, nullptr, 0);
        std::atomic<int> bad{0};
        run_threads(threads, [&](int i) {
          std::uint64_t filler = 1000000 * (i + 1);
          for (int b = 0; b < bumps; ++b)
            for (std::uint64_t c = 1; c <= counters; ++c)
              {
                for (;;)
                  {
                    std::uint64_t v = lockfree_table_get(t, word(c));
                    if (v == 0 || !plain(v))
                      {
                        ++bad;
                        break;
                      }
                    if (lockfree_table_compare_and_set(t, word(c), v, v + 1,
                                                       nullptr, 0) == v)
                      break;
                  }
                if (c % 4 == 0)
                  lockfree_table_compare_and_set(t, word(++filler),
                                                 EXPECT_ABSENT, 7, nullptr, 0);
              }
        });
        EXPECT_EQ(bad.load(), 0);
        EXPECT_GE(t->copies_started, 5);
        for (std::uint64_t c = 1; c <= counters; ++c)
          EXPECT_EQ(lockfree_table_get(t, word(c)),
                    1u + static_cast<std::uint64_t>(threads) * bumps)
            << c;
        lockfree_table_destroy(t);
      }
  }

  // Every thread inserts the same new keys at once: one insertion wins
  // each key, the others read its value and get its stored clone.
  TEST(lockfree_table_threads, racing_insertions_of_one_key)
  {
    constexpr std::uint64_t keys = 500;
    for (int threads : {2, 4, 8})
      {
        SCOPED_TRACE(threads);
        clones = 0;
        frees = 0;
        lockfree_table* t = lockfree_table_create(&cloned_boxes, 4);
        std::vector<std::vector<std::uint64_t>> results(
          threads, std::vector<std::uint64_t>(keys + 1));
        std::vector<std::vector<void*>> stored(threads,
                                               std::vector<void*>(keys + 1));
        run_threads(threads, [&](int i) {
          for (std::uint64_t k = 1; k <= keys; ++k)
            {
              box mine{k};
              results[i][k] = lockfree_table_compare_and_set(
                t, &mine, EXPECT_ABSENT, 100 * k + i, &stored[i][k], 0);
            }
        });
        for (std::uint64_t k = 1; k <= keys; ++k)
          {
            int winners = 0;
            int winner = -1;
            for (int i = 0; i < threads; ++i)
              if (results[i][k] == 0)
                {
                  ++winners;
                  winner = i;
                }
            ASSERT_EQ(winners, 1) << k;
            box probe{k};
            EXPECT_EQ(lockfree_table_get(t, &probe), 100 * k + winner);
            for (int i = 0; i < threads; ++i)
              {
                if (i != winner)
                  {
                    EXPECT_EQ(results[i][k], 100 * k + winner);
                  }
                EXPECT_EQ(static_cast<box*>(stored[i][k])->n, k);
              }
          }
        lockfree_table_destroy(t);
        EXPECT_EQ(frees.load(), clones.load());
      }
  }

  // Keys that clone to themselves with one more reference, as states do.
  struct counted
  {
    std::uint64_t n = 0;
    std::atomic<long> references{0};
  };

  int
  compare_counted(const void* stored, const void* key)
  {
    std::uint64_t a = static_cast<const counted*>(stored)->n;
    std::uint64_t b = static_cast<const counted*>(key)->n;
    return (a > b) - (a < b);
  }

  const key_traits self_cloned{
    compare_counted,
    [](const void* key, std::uint64_t) {
      return static_cast<std::uint32_t>(static_cast<const counted*>(key)->n
                                        * 2654435761u);
    },
    [](const void* key, std::uint64_t) -> void* {
      auto c = const_cast<counted*>(static_cast<const counted*>(key));
      ++c->references;
      return c;
    },
    [](void* stored) { --static_cast<counted*>(stored)->references; }};

  // Threads insert the same keys in different orders into a scale-4 table
  // that copies itself all along: an entry claimed by one thread is often
  // closed by a copy before any value reaches it, and the key is claimed
  // again in the next generation, by the same object.  Every reference the
  // table took is given back.
  TEST(lockfree_table_threads, self_clones_are_given_back_once)
  {
    constexpr int keys = 2000;
    constexpr int threads = 8;
    for (int round = 0; round < 8; ++round)
      {
        SCOPED_TRACE(round);
        std::vector<counted> pool(keys + 1);
        for (int k = 0; k <= keys; ++k)
          pool[k].n = static_cast<std::uint64_t>(k);
        lockfree_table* t = lockfree_table_create(&self_cloned, 4);
        run_threads(threads, [&](int i) {
          for (int k = 1; k <= keys; ++k)
            {
              int key = 1 + (7 * k + 13 * i) % keys;
              lockfree_table_compare_and_set(t, &pool[key], EXPECT_ABSENT,
                                             static_cast<std::uint64_t>(key),
                                             nullptr, 0);
            }
        });
        for (int k = 1; k <= keys; ++k)
          {
            counted probe;
            probe.n = static_cast<std::uint64_t>(k);
            ASSERT_EQ(lockfree_table_get(t, &probe),
                      static_cast<std::uint64_t>(k));
          }
        lockfree_table_destroy(t);
        long left = 0;
        for (const counted& c : pool)
          left += c.references.load();
        EXPECT_EQ(left, 0);
      }
  }

  // Cursors run while other threads insert and the table copies itself
  // under them: each cursor yields every key present before it was opened
  // exactly once, with its value, and nothing but plain values.
  TEST(lockfree_table_threads, cursors_during_copies)
  {
    constexpr std::uint64_t before = 200;
    constexpr std::uint64_t later = 4000;
    for (int threads : {2, 4, 8})
      {
        SCOPED_TRACE(threads);
        lockfree_table* t = lockfree_table_create(&word_keys, 4);
        for (std::uint64_t k = 1; k <= before; ++k)
          lockfree_table_compare_and_set(t, word(k), EXPECT_ABSENT, k, nullptr, 0);
        std::atomic<int> inserting{threads - 1};
        std::atomic<int> bad{0};
        std::atomic<int> cursors{0};
        run_threads(threads, [&](int i) {
          if (i > 0)
            {
              for (std::uint64_t k = before + i; k <= before + later;
                   k += threads - 1)
                lockfree_table_compare_and_set(t, word(k), EXPECT_ABSENT, k,
                                               nullptr, 0);
              --inserting;
              return;
            }
          do
            {
              ++cursors;
              std::vector<int> seen(before + later + 1);
              lockfree_table_cursor* c = lockfree_table_cursor_open(t);
              void* out = nullptr;
              while (std::uint64_t v = lockfree_table_cursor_next(c, &out))
                {
                  auto k = reinterpret_cast<std::uintptr_t>(out);
                  if (v != k || k > before + later || seen[k]++)
                    ++bad;
                }
              lockfree_table_cursor_close(c);
              for (std::uint64_t k = 1; k <= before; ++k)
                if (seen[k] != 1)
                  ++bad;
            }
          while (inserting.load() > 0);
        });
        EXPECT_EQ(bad.load(), 0) << cursors.load() << " cursors";
        EXPECT_GE(t->copies_started, 5);
        lockfree_table_destroy(t);
      }
  }

  // With free but no clone the table stores the callers' own keys; a
  // thread that loses the swap for an entry must not release its key,
  // which another entry or the caller still holds.
  std::atomic<long> released{0};

  TEST(lockfree_table_threads, lost_swaps_keep_uncloned_keys)
  {
    const key_traits owned{compare_boxes, box_hash, nullptr,
                           [](void*) { ++released; }};
    constexpr std::uint64_t keys = 3000;
    box_pool pool(keys);
    for (int threads : {2, 8})
      {
        released = 0;
        lockfree_table* t = lockfree_table_create(&owned, 4);
        run_threads(threads, [&](int i) {
          for (std::uint64_t k = 1; k <= keys; ++k)
            lockfree_table_compare_and_set(t, pool[k], EXPECT_ABSENT, k + i,
                                           nullptr, 0);
        });
        EXPECT_EQ(released.load(), 0);
        lockfree_table_destroy(t);
        EXPECT_EQ(released.load(), static_cast<long>(keys));
      }
  }
}
