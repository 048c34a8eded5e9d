#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace vesk
{
  // One anonymous mapping handed out by zeroed_aligned_alloc.  The record
  // is free while aligned is 0 and held by one thread (being filled or
  // emptied) while it is 1; any other value is the live block's address.
  struct mapped_region
  {
    std::atomic<std::uintptr_t> aligned;
    std::atomic<std::uintptr_t> start;
    std::atomic<std::size_t> length;
  };

  // Process-wide records of the live mappings.  Records are handed out in
  // order through fill and reused once their mapping is gone, so that a
  // stale record never matches a later block.
  struct mapped_region_table
  {
    static constexpr std::size_t capacity = 1024;
    mapped_region records[capacity];
    // Records below min(fill, capacity) have been handed out at least once.
    std::atomic<std::uint64_t> fill;
  };

  mapped_region_table& mapped_regions();

  // A zeroed block of size bytes aligned to alignment (8 or a power of two
  // of at least 16), cut from an anonymous mapping that is recorded.  The
  // mapping carries alignment - page size extra bytes when the alignment
  // exceeds a page.  Null when every record is live: the caller then takes
  // the block from the heap.  A failed mapping ends the process with
  // status 1.
  void* map_recorded_region(std::size_t alignment, std::size_t size);

  // Unmaps the whole mapping of the live block p; false when p is not the
  // address of a live record.
  bool unmap_recorded_region(const void* p);

  // Bytes usable from p to the end of its live mapping, 0 when p is not
  // the address of a live record.
  std::size_t recorded_region_size(const void* p);
}
