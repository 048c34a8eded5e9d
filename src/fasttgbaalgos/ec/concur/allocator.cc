/*
 * Allocation that never returns null for a nonzero size. Each function first forwards to any
 * installed hooks. Otherwise it serves the block from the heap, or from a recorded mapping for
 * zeroed blocks of 1 MiB or more. checked_free and checked_realloc ask the mapping records whether
 * a block is theirs before touching the heap, so a block from any function here can be freed or
 * resized by the others.
 */
#include "fasttgbaalgos/ec/concur/allocator.hh"

#include "fasttgbaalgos/ec/concur/cacheline.hh"
#include "fasttgbaalgos/ec/concur/mapped_region.hh"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vesk
{
  namespace
  {
    // 1 MiB; zeroed requests below it stay on the heap.
    constexpr std::size_t mapping_threshold = 0x100000;

    void*
    checked(void* block, std::size_t size)
    {
      // A null result is accepted only for size 0, where malloc may return null.
      if (!block && size != 0)
        allocation_failure();
      return block;
    }

    void*
    heap_zeroed(std::size_t alignment, std::size_t size)
    {
      void* block = checked_aligned_alloc(alignment, size);
      std::memset(block, 0, size);
      return block;
    }
  }

  void
  allocation_failure()
  {
    std::exit(1);
  }

  bool
  valid_alignment(std::size_t alignment)
  {
    // For example, 24 fails because 24 & 23 is 16, while 32 passes; 1, 2 and 4 are refused as
    // well.
    return alignment == 8
           || (alignment >= 16 && (alignment & (alignment - 1)) == 0);
  }

  void*
  checked_aligned_alloc(std::size_t alignment, std::size_t size)
  {
    if (const allocator_hooks* hooks = allocator_hooks_get())
      return checked_aligned_alloc(hooks, alignment, size);
    if (!valid_alignment(alignment))
      allocation_failure();
    void* block = nullptr;
    // posix_memalign reports failure through its return value, so the result is tested rather than
    // block.
    if (posix_memalign(&block, alignment, size) != 0)
      allocation_failure();
    errno = 0;
    return block;
  }

  void*
  checked_aligned_alloc(const allocator_hooks* hooks, std::size_t alignment,
                        std::size_t size)
  {
    if (!hooks)
      return checked_aligned_alloc(alignment, size);
    assert(hooks->aligned_alloc);
    return checked(hooks->aligned_alloc(hooks->context, alignment, size), size);
  }

  void*
  zeroed_aligned_alloc(std::size_t alignment, std::size_t size)
  {
    // Tested before the hooks, so an unknown line size ends the process on every path.
    if (alignment == 0)
      allocation_failure();
    if (const allocator_hooks* hooks = allocator_hooks_get())
      return zeroed_aligned_alloc(hooks, alignment, size);
    if (size == 0)
      return nullptr;
    if (size < mapping_threshold)
      return heap_zeroed(alignment, size);
    // The overflow test keeps size + alignment - 1 from wrapping; with alignment 64, 0x100001
    // bytes round up to 0x100040.
    if (!valid_alignment(alignment) || size > SIZE_MAX - alignment)
      allocation_failure();
    std::size_t rounded = (size + alignment - 1) / alignment * alignment;
    if (void* block = map_recorded_region(alignment, rounded))
      return block;
    // Every record is live: an ordinary heap block serves as well.
    return heap_zeroed(alignment, size);
  }

  void*
  zeroed_aligned_alloc(const allocator_hooks* hooks, std::size_t alignment,
                       std::size_t size)
  {
    if (!hooks)
      return zeroed_aligned_alloc(alignment, size);
    if (alignment == 0)
      allocation_failure();
    if (size == 0)
      return nullptr;
    assert(hooks->aligned_alloc);
    // There is no memset here because the aligned_alloc hook is required to return zeroed memory.
    return checked(hooks->aligned_alloc(hooks->context, alignment, size), size);
  }

  void
  checked_free(void* block)
  {
    if (const allocator_hooks* hooks = allocator_hooks_get())
      return checked_free(hooks, block);
    // The mapping records are asked first; a block they do not own came from the heap and goes to
    // free.
    if (block && !unmap_recorded_region(block))
      std::free(block);
  }

  void
  checked_free(const allocator_hooks* hooks, void* block)
  {
    if (!hooks)
      return checked_free(block);
    assert(hooks->free);
    hooks->free(hooks->context, block);
  }

  void*
  checked_malloc(std::size_t size)
  {
    if (const allocator_hooks* hooks = allocator_hooks_get())
      return checked_malloc(hooks, size);
    if (size == 0)
      return nullptr;
    return checked(std::malloc(size), size);
  }

  void*
  checked_malloc(const allocator_hooks* hooks, std::size_t size)
  {
    if (!hooks)
      return checked_malloc(size);
    assert(hooks->malloc);
    return checked(hooks->malloc(hooks->context, size), size);
  }

  void*
  checked_realloc(void* block, std::size_t size)
  {
    if (const allocator_hooks* hooks = allocator_hooks_get())
      return checked_realloc(hooks, block, size);
    if (size == 0)
      {
        checked_free(block);
        return nullptr;
      }
    // A mapped block is not the heap's to resize: move it.
    if (std::size_t mapped = block ? recorded_region_size(block) : 0)
      {
        void* moved = checked(std::malloc(size), size);
        std::memcpy(moved, block, std::min(mapped, size));
        checked_free(block);
        return moved;
      }
    return checked(std::realloc(block, size), size);
  }

  void*
  checked_realloc(const allocator_hooks* hooks, void* block, std::size_t size)
  {
    if (!hooks)
      return checked_realloc(block, size);
    assert(hooks->realloc);
    return checked(hooks->realloc(hooks->context, block, size), size);
  }

  void*
  cacheline_calloc(std::size_t size)
  {
    if (const allocator_hooks* hooks = allocator_hooks_get())
      return cacheline_calloc(hooks, size);
    if (size == 0)
      return nullptr;
    std::size_t line = l1_line_size();
    // Keeps size + line - 1 from wrapping; with 64-byte lines, 100 bytes round up to 128.
    if (size > SIZE_MAX - line)
      allocation_failure();
    return zeroed_aligned_alloc(line, (size + line - 1) / line * line);
  }

  void*
  cacheline_calloc(const allocator_hooks* hooks, std::size_t size)
  {
    if (!hooks)
      return cacheline_calloc(size);
    if (size == 0)
      return nullptr;
    std::size_t line = l1_line_size();
    if (size > SIZE_MAX - line)
      allocation_failure();
    std::size_t rounded = (size + line - 1) / line * line;
    // The malloc hook promises neither zeroing nor alignment, so the rounded block is cleared here
    // and its line alignment depends on the hook.
    assert(hooks->malloc);
    void* block = checked(hooks->malloc(hooks->context, rounded), rounded);
    std::memset(block, 0, rounded);
    return block;
  }

  void
  poison_and_free(void* block)
  {
    if (!block)
      return;
    // memcpy writes the 8 poison bytes whatever the block's alignment.
    std::memcpy(block, &poison_word, sizeof poison_word);
    checked_free(block);
  }
}
