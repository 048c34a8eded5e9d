/*
 * Exercises the allocation layer: the checked heap calls, cacheline_calloc, and
 * zeroed_aligned_alloc, whose blocks of 1 MiB and more come from mappings tracked by records in
 * mapped_regions(). The helpers ask the kernel whether a page is still mapped and scan the record
 * table for live records. Together they check that each block lies inside its recorded mapping,
 * and that freeing a block unmaps the whole mapping and releases its record. Later tests route
 * every call through allocator_hooks, installed globally or passed per call, and death tests
 * expect bad alignments and failing hooks to end the process with status 1 and no output.
 */
#include "fasttgbaalgos/ec/concur/allocator.hh"
#include "fasttgbaalgos/ec/concur/cacheline.hh"
#include "fasttgbaalgos/ec/concur/mapped_region.hh"
#include "fasttgbaalgos/ec/concur/keys.hh"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace
{
  using namespace vesk;

  // The size from which zeroed_aligned_alloc maps instead of using the heap: mib - 1 gets no
  // record, mib does.
  constexpr std::size_t mib = 0x100000;

  std::size_t
  page_size()
  {
    // sysconf gives a long; the masks in mapped() rely on the page size being a power of two.
    return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  }

  // Whether the page holding p is mapped, asked of the kernel.
  bool
  mapped(const void* p)
  {
    // Rounds p down to its page: with 4096-byte pages, 0x12345 becomes 0x12000.
    auto page = reinterpret_cast<std::uintptr_t>(p) & ~(page_size() - 1);
    // msync fails on a range holding unmapped pages, so a zero return means the page is still
    // mapped.
    return msync(reinterpret_cast<void*>(page), page_size(), MS_ASYNC) == 0;
  }

  std::vector<const mapped_region*>
  live_records()
  {
    std::vector<const mapped_region*> live;
    // Records whose aligned field is 0 or 1 are not counted as live.
    for (const mapped_region& r : mapped_regions().records)
      if (r.aligned.load() > 1)
        live.push_back(&r);
    return live;
  }

  const mapped_region*
  record_of(const void* p)
  {
    // Matches on aligned, the address handed to the caller, not on the mapping start; null means
    // the block has no live record (a heap block, or one already freed).
    for (const mapped_region* r : live_records())
      if (r->aligned.load() == reinterpret_cast<std::uintptr_t>(p))
        return r;
    return nullptr;
  }

  bool
  all_zero(const void* p, std::size_t n)
  {
    auto bytes = static_cast<const unsigned char*>(p);
    return std::all_of(bytes, bytes + n, [](unsigned char b) { return b == 0; });
  }

  // Unusable reports fall back to 64: anything below 16 and non-powers of two such as 48 or 96;
  // powers of two from 16 up are kept.
  TEST(l1_line_size, unusable_platform_answers_fall_back_to_64)
  {
    struct answer
    {
      long reported;
      std::size_t used;
    };
    for (answer a : {answer{0, 64}, answer{-1, 64}, answer{8, 64},
                     answer{15, 64}, answer{16, 16}, answer{48, 64},
                     answer{64, 64}, answer{96, 64}, answer{128, 128},
                     answer{256, 256}})
      EXPECT_EQ(l1_line_size_from(a.reported), a.used) << a.reported;
    std::size_t line = l1_line_size();
    EXPECT_GE(line, 16u);
    EXPECT_EQ(line & (line - 1), 0u);
    // A second call must give the same size.
    EXPECT_EQ(l1_line_size(), line);
  }

  TEST(cacheline_calloc, whole_zeroed_aligned_lines)
  {
    // A zero-byte request gives null rather than a block.
    EXPECT_EQ(cacheline_calloc(0), nullptr);
    std::size_t line = l1_line_size();
    for (std::size_t n : {std::size_t{1}, line, line + 1, 3 * line + 5})
      {
        void* p = cacheline_calloc(n);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % line, 0u);
        // Rounds n up to whole lines: with 64-byte lines, n = 65 gives 128 and n = 197 gives 256.
        std::size_t whole = (n + line - 1) / line * line;
        EXPECT_TRUE(all_zero(p, whole)) << n;
        // Writing every rounded-up byte checks that the block really spans whole lines, not just n
        // bytes.
        std::memset(p, 0xAB, whole);
        checked_free(p);
      }
  }

  TEST(zeroed_aligned_alloc, maps_from_one_mebibyte_and_unmaps_on_free)
  {
    EXPECT_EQ(zeroed_aligned_alloc(64, 0), nullptr);
    void* small = zeroed_aligned_alloc(64, mib - 1);
    EXPECT_EQ(record_of(small), nullptr);
    // The heap path also honours the alignment.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(small) % 64, 0u);
    EXPECT_TRUE(all_zero(small, mib - 1));
    checked_free(small);

    void* big = zeroed_aligned_alloc(64, mib);
    const mapped_region* r = record_of(big);
    ASSERT_NE(r, nullptr);
    // With a 64-byte alignment the block starts at its mapping, and the mapping is exactly the
    // requested size.
    EXPECT_EQ(r->start.load(), reinterpret_cast<std::uintptr_t>(big));
    EXPECT_EQ(r->length.load(), mib);
    EXPECT_TRUE(all_zero(big, mib));
    checked_free(big);
    // Free gives the pages back, not just the record.
    EXPECT_FALSE(mapped(big));
    EXPECT_TRUE(live_records().empty());
  }

  // Alignments beyond a page: the block lies wholly inside its mapping, and
  // the whole mapping goes on free.  The platform aligns large mappings to
  // a few boundaries of its own; spacer mappings in between and alignments
  // above them make sure that some mappings start off the block's
  // alignment.
  TEST(zeroed_aligned_alloc, alignment_beyond_a_page_stays_inside_the_mapping)
  {
    struct block
    {
      unsigned char* p;
      std::size_t n;
      std::uintptr_t start;
      std::size_t length;
    };
    std::vector<block> blocks;
    std::vector<std::pair<void*, std::size_t>> spacers;
    for (std::size_t i = 0; i < 24; ++i)
      {
        // For i % 4 of 0, 1 and 2 the alignment is 4, 8 or 16 MiB with n = a (i = 2 gives 16 MiB);
        // for i % 4 == 3 it is four pages with n just over 1 MiB.
        std::size_t a = i % 4 == 3 ? 4 * page_size() : (4 * mib) << (i % 4);
        std::size_t n = i % 4 == 3 ? mib + page_size() : a;
        // Spacer sizes vary so later mappings land at varied addresses: i = 4 gives (1 + 1) * 2
        // MiB + 4 pages.
        std::size_t spacer = (1 + i % 3) * 2 * mib + (i % 5) * page_size();
        spacers.emplace_back(mmap(nullptr, spacer, PROT_READ,
                                  MAP_PRIVATE | MAP_ANONYMOUS, -1, 0),
                             spacer);
        auto p = static_cast<unsigned char*>(zeroed_aligned_alloc(a, n));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % a, 0u) << a;
        const mapped_region* r = record_of(p);
        ASSERT_NE(r, nullptr);
        // The mapping's bounds are copied out now, because the record is released on free.
        blocks.push_back({p, n, r->start.load(), r->length.load()});
      }
    for (const block& b : blocks)
      {
        auto begin = reinterpret_cast<std::uintptr_t>(b.p);
        EXPECT_LE(b.start, begin);
        // The whole block, n bytes from its aligned start, lies inside the recorded mapping.
        EXPECT_GE(b.start + b.length, begin + b.n);
        EXPECT_TRUE(all_zero(b.p, page_size()));
        EXPECT_TRUE(all_zero(b.p + b.n - page_size(), page_size()));
        // Touching the last byte would fault if the mapping ended before the block.
        b.p[b.n - 1] = 1;
      }
    for (const block& b : blocks)
      {
        checked_free(b.p);
        // Both ends of the whole mapping are gone, not only the block's own pages.
        EXPECT_FALSE(mapped(reinterpret_cast<void*>(b.start)));
        EXPECT_FALSE(mapped(reinterpret_cast<void*>(b.start + b.length - 1)));
      }
    // Spacers stay mapped until every block is freed, so their addresses stay occupied throughout.
    for (auto [p, n] : spacers)
      munmap(p, n);
  }

  TEST(zeroed_aligned_alloc, records_are_reused_after_free)
  {
    for (int i = 0; i < 1100; ++i)
      {
        void* p = zeroed_aligned_alloc(64, mib);
        // Every round finds a record, which shows freed records are handed out again.
        ASSERT_NE(record_of(p), nullptr) << i;
        checked_free(p);
        ASSERT_FALSE(mapped(p)) << i;
      }
    EXPECT_TRUE(live_records().empty());
  }

  // More live blocks than records: the last ones come from the heap, and
  // every one is zeroed and freed the right way.
  TEST(zeroed_aligned_alloc, more_live_blocks_than_records)
  {
    std::vector<void*> blocks;
    for (std::size_t i = 0; i < mapped_region_table::capacity + 6; ++i)
      blocks.push_back(zeroed_aligned_alloc(64, mib));
    // Only as many blocks as the table has records get one; the other 6 are heap blocks.
    EXPECT_EQ(live_records().size(), mapped_region_table::capacity);
    for (void* p : blocks)
      {
        EXPECT_TRUE(all_zero(p, 64));
        // Checks both ends of each block, heap-served and mapped alike.
        EXPECT_TRUE(all_zero(static_cast<char*>(p) + mib - 64, 64));
      }
    for (void* p : blocks)
      checked_free(p);
    EXPECT_TRUE(live_records().empty());
  }

  // A freed record must not match a later block at the same address: the
  // later block would be unmapped with the old length, taking its
  // neighbour along.
  TEST(zeroed_aligned_alloc, freed_record_never_matches_a_later_block)
  {
    // The 2 MiB mapping is freed at once, leaving a hole two 1 MiB mappings can fill.
    void* first = zeroed_aligned_alloc(64, 2 * mib);
    checked_free(first);
    // Two smaller mappings often fill the hole the first one left.
    auto upper = static_cast<char*>(zeroed_aligned_alloc(64, mib));
    auto lower = static_cast<char*>(zeroed_aligned_alloc(64, mib));
    upper[0] = 1;
    checked_free(lower);
    // If the old 2 MiB record still matched lower, this free would also have unmapped upper.
    EXPECT_FALSE(mapped(lower));
    ASSERT_TRUE(mapped(upper));
    // upper's byte survives, so freeing lower left upper's pages alone.
    EXPECT_EQ(upper[0], 1);
    checked_free(upper);
    EXPECT_TRUE(live_records().empty());
  }

  TEST(zeroed_aligned_alloc, mapped_block_survives_realloc)
  {
    auto p = static_cast<char*>(zeroed_aligned_alloc(64, mib));
    p[0] = 'a';
    p[mib - 1] = 'z';
    // The realloc keeps both ends of the old 1 MiB block.
    auto q = static_cast<char*>(checked_realloc(p, 2 * mib));
    EXPECT_EQ(q[0], 'a');
    EXPECT_EQ(q[mib - 1], 'z');
    // No record remains, so the grown block is not one of the recorded mappings.
    EXPECT_TRUE(live_records().empty());
    checked_free(q);
  }

  // Threads map, fill and free blocks at once, each keeping a few alive,
  // so that records freed by one thread are reused by another: every
  // block reads as zeros, keeps what its owner wrote until it is freed,
  // and no record outlives its block.
  TEST(zeroed_aligned_alloc, threads_share_the_records)
  {
    struct live_block
    {
      unsigned char* p;
      std::size_t n;
    };
    std::atomic<int> bad{0};
    vesk::test::run_threads(8, [&](int i) {
      // Marks run from 1 to 8, never 0, so a mark cannot be mistaken for the zero fill.
      auto mark = static_cast<unsigned char>(i + 1);
      std::deque<live_block> mine;
      // Takes the oldest block, checks its mark at both ends, then frees it.
      auto release = [&] {
        live_block b = mine.front();
        mine.pop_front();
        if (b.p[0] != mark || b.p[b.n - 1] != mark)
          ++bad;
        checked_free(b.p);
      };
      for (int k = 0; k < 20; ++k)
        {
          // Each fifth request (k = 4, 9, 14, 19) asks for a 2 MiB alignment.
          std::size_t a = k % 5 == 4 ? 2 * mib : 64;
          // k % 3 == 2 asks mib - 1 bytes, the heap path; otherwise mib plus up to three pages: k
          // = 7 gives mib + 3 pages.
          std::size_t n = k % 3 == 2 ? mib - 1 : mib + (k % 4) * page_size();
          auto p = static_cast<unsigned char*>(zeroed_aligned_alloc(a, n));
          if (reinterpret_cast<std::uintptr_t>(p) % a != 0
              || !all_zero(p, 64) || !all_zero(p + n - 64, 64))
            ++bad;
          p[0] = mark;
          p[n - 1] = mark;
          mine.push_back({p, n});
          // Small heap blocks are taken and freed in between.
          checked_free(cacheline_calloc(1 + k));
          // At most three blocks stay alive per thread, so frees keep interleaving and records
          // move between threads.
          if (mine.size() > 3)
            release();
        }
      while (!mine.empty())
        release();
    });
    // Failures from all threads are counted atomically and checked once after the join.
    EXPECT_EQ(bad.load(), 0);
    EXPECT_TRUE(live_records().empty());
  }

  TEST(checked_allocation, sizes_zero_and_errno)
  {
    EXPECT_EQ(checked_malloc(0), nullptr);
    auto p = static_cast<char*>(checked_malloc(10));
    std::memcpy(p, "0123456789", 10);
    p = static_cast<char*>(checked_realloc(p, 1000));
    EXPECT_EQ(std::memcmp(p, "0123456789", 10), 0);
    EXPECT_EQ(checked_realloc(p, 0), nullptr);
    checked_free(nullptr);

    // errno is set beforehand so the next check shows a successful aligned allocation leaves it at
    // 0.
    errno = EINVAL;
    void* a = checked_aligned_alloc(256, 100);
    EXPECT_EQ(errno, 0);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % 256, 0u);
    checked_free(a);
    checked_free(checked_aligned_alloc(8, 24));
  }

  // Bad alignments and unknown line sizes end the process with status 1
  // and print nothing.
  TEST(allocation_death, bad_alignments_exit_with_status_1)
  {
    // 24 is not a power of two; 4 is rejected as well.
    EXPECT_EXIT(checked_aligned_alloc(24, 100),
                ::testing::ExitedWithCode(1), "^$");
    EXPECT_EXIT(checked_aligned_alloc(4, 100), ::testing::ExitedWithCode(1),
                "^$");
    EXPECT_EXIT(zeroed_aligned_alloc(0, 100), ::testing::ExitedWithCode(1),
                "^$");
    EXPECT_EXIT(zeroed_aligned_alloc(24, 100), ::testing::ExitedWithCode(1),
                "^$");
    // The mapped path rejects bad alignments too: 24, and 3 MiB, also not a power of two.
    EXPECT_EXIT(zeroed_aligned_alloc(24, 2 * mib),
                ::testing::ExitedWithCode(1), "^$");
    EXPECT_EXIT(zeroed_aligned_alloc(3 * mib, 2 * mib),
                ::testing::ExitedWithCode(1), "^$");
  }

  // Hooks that record what they were asked and serve from the heap.
  struct calls
  {
    // Blocks handed out and not yet freed, with their sizes; empty at the end means every block
    // came back through hook_free.
    std::map<void*, std::size_t> live;
    std::vector<std::size_t> malloc_sizes;
    std::vector<std::size_t> aligned_sizes;
    int reallocs = 0;
    int frees = 0;
    // Makes the malloc and aligned hooks return null.
    bool fail = false;
  };

  void*
  hook_malloc(void* context, std::size_t size)
  {
    auto c = static_cast<calls*>(context);
    c->malloc_sizes.push_back(size);
    if (c->fail)
      return nullptr;
    void* p = std::malloc(size);
    c->live[p] = size;
    return p;
  }

  void*
  hook_aligned(void* context, std::size_t alignment, std::size_t size)
  {
    auto c = static_cast<calls*>(context);
    c->aligned_sizes.push_back(size);
    void* p = nullptr;
    // A failing posix_memalign is reported as null, like the fail flag.
    if (c->fail || posix_memalign(&p, alignment, size) != 0)
      return nullptr;
    // Zeroes the block before handing it out.
    std::memset(p, 0, size);
    c->live[p] = size;
    return p;
  }

  void*
  hook_realloc(void* context, void* block, std::size_t size)
  {
    auto c = static_cast<calls*>(context);
    ++c->reallocs;
    // Erased before realloc because the block may move to a new address.
    c->live.erase(block);
    void* p = std::realloc(block, size);
    c->live[p] = size;
    return p;
  }

  void
  hook_free(void* context, void* block)
  {
    auto c = static_cast<calls*>(context);
    ++c->frees;
    c->live.erase(block);
    std::free(block);
  }

  TEST(allocator_hooks, installed_hooks_serve_every_function)
  {
    calls c;
    allocator_hooks* hooks = allocator_hooks_make(
      &c, hook_malloc, hook_aligned, hook_realloc, hook_free);
    EXPECT_EQ(allocator_hooks_context(hooks), &c);
    // No hooks are installed until allocator_hooks_set is called.
    EXPECT_EQ(allocator_hooks_get(), nullptr);
    allocator_hooks_set(hooks);
    EXPECT_EQ(allocator_hooks_get(), hooks);

    std::size_t line = l1_line_size();
    void* a = checked_malloc(5);
    void* b = cacheline_calloc(line + 1);
    EXPECT_TRUE(all_zero(b, 2 * line));
    void* d = zeroed_aligned_alloc(64, 2 * mib);
    void* e = checked_aligned_alloc(32, 7);
    a = checked_realloc(a, 50);
    // cacheline_calloc(line + 1) asks the malloc hook for whole lines, 2 * line bytes.
    EXPECT_EQ(c.malloc_sizes, (std::vector<std::size_t>{5, 2 * line}));
    EXPECT_EQ(c.aligned_sizes, (std::vector<std::size_t>{2 * mib, 7}));
    EXPECT_EQ(c.reallocs, 1);
    EXPECT_TRUE(live_records().empty());
    for (void* p : {a, b, d, e})
      checked_free(p);
    EXPECT_EQ(c.frees, 4);
    EXPECT_TRUE(c.live.empty());

    allocator_hooks_clear(true);
    // clear(true) leaves the hooks installed; clear(false) removes them.
    EXPECT_EQ(allocator_hooks_get(), hooks);
    allocator_hooks_clear(false);
    EXPECT_EQ(allocator_hooks_get(), nullptr);
    // The hooks object is freed through the given hooks' free, the fifth call.
    checked_free(hooks, hooks);
    EXPECT_EQ(c.frees, 5);
  }

  TEST(allocator_hooks, twins_use_the_given_hooks_or_the_defaults)
  {
    calls c;
    // A hooks object that is never installed; the twins take it per call.
    allocator_hooks hooks{&c, hook_malloc, hook_aligned, hook_realloc,
                          hook_free};
    void* a = checked_malloc(&hooks, 3);
    void* b = cacheline_calloc(&hooks, 1);
    void* d = zeroed_aligned_alloc(&hooks, 16, 40);
    void* e = checked_aligned_alloc(&hooks, 16, 8);
    a = checked_realloc(&hooks, a, 30);
    EXPECT_EQ(c.live.size(), 4u);
    for (void* p : {a, b, d, e})
      checked_free(&hooks, p);
    EXPECT_TRUE(c.live.empty());

    // Null hooks: the default paths, mappings included.
    void* m = zeroed_aligned_alloc(nullptr, 64, mib);
    EXPECT_NE(record_of(m), nullptr);
    checked_free(nullptr, m);
    EXPECT_TRUE(live_records().empty());
    void* h = checked_realloc(nullptr, checked_malloc(nullptr, 4), 8);
    checked_free(nullptr, cacheline_calloc(nullptr, 3));
    checked_free(nullptr, checked_aligned_alloc(nullptr, 64, 64));
    checked_free(nullptr, h);
    EXPECT_TRUE(c.live.empty());
    // Only the two malloc-hook calls from the first half were logged: the null-hook calls never
    // reached the hooks.
    EXPECT_EQ(c.malloc_sizes.size(), 2u);
  }

  TEST(allocation_death, failing_hooks_exit_with_status_1)
  {
    calls c;
    c.fail = true;
    allocator_hooks hooks{&c, hook_malloc, hook_aligned, hook_realloc,
                          hook_free};
    // A null from a hook ends the process with status 1 and no output instead of returning null.
    EXPECT_EXIT(checked_malloc(&hooks, 8), ::testing::ExitedWithCode(1), "^$");
    EXPECT_EXIT(cacheline_calloc(&hooks, 8), ::testing::ExitedWithCode(1),
                "^$");
    EXPECT_EXIT(zeroed_aligned_alloc(&hooks, 64, 8),
                ::testing::ExitedWithCode(1), "^$");
  }
}
