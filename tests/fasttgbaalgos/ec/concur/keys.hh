#pragma once

// Keys and key operations for the tests of the lock-free structures.

#include "fasttgbaalgos/ec/concur/allocator.hh"
#include "fasttgbaalgos/ec/concur/lockfree_table.hh"

#include <atomic>
#include <barrier>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace vesk::test
{
  // A key is a pointer to a boxed number; equal numbers are equal keys.
  struct box
  {
    std::uint64_t n;
  };

  inline int
  compare_boxes(const void* stored, const void* key)
  {
    std::uint64_t a = static_cast<const box*>(stored)->n;
    std::uint64_t b = static_cast<const box*>(key)->n;
    return a < b ? -1 : a > b ? 1 : 0;
  }

  inline std::uint32_t
  box_hash(const void* key, std::uint64_t)
  {
    // A hash that spreads neighbouring numbers (Knuth's multiplier).
    return static_cast<std::uint32_t>(static_cast<const box*>(key)->n
                                      * 2654435761u);
  }

  inline std::uint32_t
  zero_hash(const void*, std::uint64_t)
  {
    return 0;
  }

  // Clones and frees are counted so that a test can check that every clone
  // the table made is given back exactly once.
  inline std::atomic<long> clones{0};
  inline std::atomic<long> frees{0};

  inline void*
  clone_box(const void* key, std::uint64_t)
  {
    ++clones;
    auto copy = static_cast<box*>(checked_malloc(sizeof(box)));
    copy->n = static_cast<const box*>(key)->n;
    return copy;
  }

  inline void
  free_box(void* stored)
  {
    ++frees;
    checked_free(stored);
  }

  // Boxes that stay at a fixed address for a whole test: keys 1..n at
  // index 1..n.
  class box_pool
  {
  public:
    explicit box_pool(std::uint64_t n) : boxes_(n + 1)
    {
      for (std::uint64_t i = 0; i <= n; ++i)
        boxes_[i].n = i;
    }

    const box* operator[](std::uint64_t i) const { return &boxes_[i]; }

  private:
    std::vector<box> boxes_;
  };

  // Runs body(thread index) on n threads that start together.
  inline void
  run_threads(int n, const std::function<void(int)>& body)
  {
    std::barrier start(n);
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i)
      threads.emplace_back([&, i] {
        start.arrive_and_wait();
        body(i);
      });
    for (std::thread& t : threads)
      t.join();
  }

  // One entry line of a verbose table dump (numbers in decimal after 0x).
  inline std::string
  entry_line(std::uint64_t index, std::uint64_t key, std::uint64_t value)
  {
    return "[0x" + std::to_string(index) + "] 0x" + std::to_string(key) + ":0x"
           + std::to_string(value) + "\n";
  }

  // An integer key as the table sees it.
  inline const void*
  word(std::uint64_t n)
  {
    return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(n));
  }
}
