#include "fasttgbaalgos/ec/concur/open_set.hh"

#include "fasttgbaalgos/ec/concur/keys.hh"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <set>
#include <vector>

namespace
{
  using namespace vesk;
  using namespace vesk::test;

  const key_traits word_keys{nullptr, nullptr, nullptr, nullptr};

  TEST(open_set, each_state_is_pushed_once)
  {
    open_set* os = open_set_create(&word_keys, 4, 2);
    EXPECT_EQ(open_set_pop(os, 0), nullptr);
    EXPECT_EQ(open_set_push(os, word(7)), 1);
    EXPECT_EQ(open_set_push(os, word(7)), 0);
    EXPECT_EQ(open_set_push(os, word(8)), 1);
    EXPECT_EQ(open_set_pop(os, 1), word(8));
    EXPECT_EQ(open_set_pop(os, 0), word(7));
    EXPECT_EQ(open_set_push(os, word(7)), 0);
    EXPECT_EQ(open_set_pop(os, 0), nullptr);
    // Popping nothing leaves the thread's parked node alone.
    EXPECT_NE(os->slots_[0].popped, nullptr);
    EXPECT_EQ(os->slots_[0].popped->key, word(7));
    EXPECT_EQ(lockfree_table_get(os->table_, word(8)), 1u);
    open_set_destroy(os, false);
  }

  TEST(open_set, verbose_destroy_dumps_the_table)
  {
    const key_traits numbered{
      nullptr,
      [](const void* key, std::uint64_t) {
        return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(key));
      },
      nullptr, nullptr};
    open_set* os = open_set_create(&numbered, 4, 1);
    open_set_push(os, word(2));
    testing::internal::CaptureStdout();
    open_set_destroy(os, true);
    std::fflush(stdout);
    std::string expected = "probe:0  density:0.0% count:0        ";
    for (int i = 0; i < 16; ++i)
      expected += i == 2 ? entry_line(2, 2, 1) : entry_line(i, 0, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
  }

  // Allocations through hooks, so that a test sees when a node goes.
  int allocs_seen = 0;
  int frees_seen = 0;

  // A popped node is not freed before the set is destroyed: a pop that
  // read it as top may still be about to read its next field, and a reused
  // node could come back as top (ABA).
  TEST(open_set, popped_nodes_are_freed_only_at_destroy)
  {
    allocator_hooks hooks{
      nullptr,
      [](void*, std::size_t n) {
        ++allocs_seen;
        return std::malloc(n);
      },
      [](void*, std::size_t a, std::size_t n) {
        ++allocs_seen;
        void* p = nullptr;
        if (posix_memalign(&p, a, n) != 0)
          return static_cast<void*>(nullptr);
        std::fill_n(static_cast<char*>(p), n, 0);
        return p;
      },
      [](void*, void* p, std::size_t n) { return std::realloc(p, n); },
      [](void*, void* p) {
        ++frees_seen;
        std::free(p);
      }};
    allocator_hooks_set(&hooks);
    open_set* os = open_set_create(&word_keys, 4, 2);
    for (std::uint64_t k = 1; k <= 20; ++k)
      open_set_push(os, word(k));
    for (int i = 0; i < 20; ++i)
      ASSERT_NE(open_set_pop(os, i % 2), nullptr);
    // Nothing at all is freed before the end, generations included.
    EXPECT_EQ(frees_seen, 0);
    open_set_destroy(os, false);
    EXPECT_EQ(frees_seen, allocs_seen);
    allocator_hooks_set(nullptr);
  }

  // Threads push overlapping ranges of states and pop at the same time:
  // each state is pushed and popped exactly once.
  TEST(open_set, threads_push_and_pop_each_state_once)
  {
    constexpr std::uint64_t states = 4000;
    for (int threads : {1, 2, 4, 8})
      {
        SCOPED_TRACE(threads);
        open_set* os = open_set_create(&word_keys, 4, threads);
        std::vector<std::vector<std::uint64_t>> pushed(threads);
        std::vector<std::vector<std::uint64_t>> popped(threads);
        run_threads(threads, [&](int i) {
          std::vector<std::uint64_t> order;
          for (std::uint64_t k = 1; k <= states; ++k)
            order.push_back(k);
          std::shuffle(order.begin(), order.end(), std::mt19937(i));
          for (std::uint64_t k : order)
            {
              if (open_set_push(os, word(k)))
                pushed[i].push_back(k);
              if (k % 3 == 0)
                if (const void* s = open_set_pop(os, i))
                  popped[i].push_back(reinterpret_cast<std::uintptr_t>(s));
            }
          while (const void* s = open_set_pop(os, i))
            popped[i].push_back(reinterpret_cast<std::uintptr_t>(s));
        });
        std::multiset<std::uint64_t> all_pushed;
        std::multiset<std::uint64_t> all_popped;
        for (int i = 0; i < threads; ++i)
          {
            all_pushed.insert(pushed[i].begin(), pushed[i].end());
            all_popped.insert(popped[i].begin(), popped[i].end());
          }
        std::multiset<std::uint64_t> each;
        for (std::uint64_t k = 1; k <= states; ++k)
          each.insert(k);
        EXPECT_EQ(all_pushed, each);
        EXPECT_EQ(all_popped, each);
        open_set_destroy(os, false);
      }
  }
}
