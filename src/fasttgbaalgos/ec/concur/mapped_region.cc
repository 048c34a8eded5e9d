#include "fasttgbaalgos/ec/concur/mapped_region.hh"

#include "fasttgbaalgos/ec/concur/allocator.hh"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace vesk
{
  namespace
  {
    constinit mapped_region_table regions{};

    constexpr std::uintptr_t held = 1;

    bool
    hold(mapped_region& r, std::uintptr_t expected)
    {
      return r.aligned.compare_exchange_strong(expected, held);
    }

    // A free record, held by the caller; null when all are live.
    mapped_region*
    claim_record()
    {
      std::uint64_t next = regions.fill.fetch_add(1);
      if (next < mapped_region_table::capacity && hold(regions.records[next], 0))
        return &regions.records[next];
      for (mapped_region& r : regions.records)
        if (hold(r, 0))
          return &r;
      return nullptr;
    }

    std::size_t
    used_records()
    {
      return static_cast<std::size_t>(
        std::min<std::uint64_t>(regions.fill.load(), mapped_region_table::capacity));
    }

    mapped_region*
    live_record(const void* p)
    {
      auto address = reinterpret_cast<std::uintptr_t>(p);
      assert(address > held);
      std::size_t used = used_records();
      for (std::size_t i = 0; i < used; ++i)
        if (regions.records[i].aligned.load(std::memory_order_acquire) == address)
          return &regions.records[i];
      return nullptr;
    }
  }

  mapped_region_table&
  mapped_regions()
  {
    return regions;
  }

  void*
  map_recorded_region(std::size_t alignment, std::size_t size)
  {
    assert(valid_alignment(alignment));
    mapped_region* r = claim_record();
    if (!r)
      return nullptr;
    auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // The mapping starts on a page boundary only: room to slide the block
    // up to the next multiple of the alignment.
    std::size_t extra = alignment > page ? alignment - page : 0;
    if (size > SIZE_MAX - extra)
      allocation_failure();
    std::size_t length = size + extra;
    void* start = mmap(nullptr, length, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED)
      allocation_failure();
    // Advice only.  The shared tables are read at random by every worker
    // at once, one translation miss per probe on small pages.  Unlike a
    // check's own blocks (see zeroed_array.hh), which it mostly touches
    // once, they keep the advice: without it, eight workers on one giant
    // component ran slower.
    (void) madvise(start, length, MADV_HUGEPAGE);
    auto begin = reinterpret_cast<std::uintptr_t>(start);
    std::uintptr_t aligned = (begin + alignment - 1) & ~(alignment - 1);
    assert(aligned + size <= begin + length);
    r->start.store(begin, std::memory_order_release);
    r->length.store(length, std::memory_order_release);
    r->aligned.store(aligned, std::memory_order_release);
    return reinterpret_cast<void*>(aligned);
  }

  bool
  unmap_recorded_region(const void* p)
  {
    mapped_region* r = live_record(p);
    // Holding the record first keeps a racing reuse from reading a
    // half-emptied one.
    if (!r || !hold(*r, reinterpret_cast<std::uintptr_t>(p)))
      return false;
    int unmapped =
      munmap(reinterpret_cast<void*>(r->start.load(std::memory_order_acquire)),
             r->length.load(std::memory_order_acquire));
    assert(unmapped == 0);
    (void) unmapped;
    r->aligned.store(0, std::memory_order_release);
    return true;
  }

  std::size_t
  recorded_region_size(const void* p)
  {
    mapped_region* r = live_record(p);
    if (!r)
      return 0;
    return r->start.load(std::memory_order_acquire)
           + r->length.load(std::memory_order_acquire)
           - reinterpret_cast<std::uintptr_t>(p);
  }
}
