#pragma once

#include "fasttgbaalgos/ec/concur/allocator_hooks.hh"

#include <cstddef>
#include <cstdint>

namespace vesk
{
  // Allocation for the lock-free layer.  A failed allocation ends the
  // process with status 1 and prints nothing, so callers never see a null
  // block but for a size of 0.  While hooks are installed every function
  // forwards to them; the twins taking hooks first use the given record
  // (null: the function without hooks argument).

  // Zeroed block aligned to alignment; null for size 0.  From 1 MiB on the
  // block is an anonymous mapping, which the platform zero-fills lazily.
  // An alignment of 0 (an unknown line size) ends the process.
  void* zeroed_aligned_alloc(std::size_t alignment, std::size_t size);
  void* zeroed_aligned_alloc(const allocator_hooks* hooks,
                             std::size_t alignment, std::size_t size);

  // Frees a block of any function of this layer; null is ignored.
  void checked_free(void* block);
  void checked_free(const allocator_hooks* hooks, void* block);

  // Uninitialised block; alignment must be 8 or a power of two from 16 to
  // 2^63, anything else ends the process.  Sets errno to 0 on success.
  void* checked_aligned_alloc(std::size_t alignment, std::size_t size);
  void* checked_aligned_alloc(const allocator_hooks* hooks,
                              std::size_t alignment, std::size_t size);

  // Null for size 0.
  void* checked_malloc(std::size_t size);
  void* checked_malloc(const allocator_hooks* hooks, std::size_t size);

  // Size 0 frees the block and returns null.
  void* checked_realloc(void* block, std::size_t size);
  void* checked_realloc(const allocator_hooks* hooks, void* block,
                        std::size_t size);

  // Zeroed, line-aligned block of whole level-1 cache lines (ceil(size / L)
  // lines of L = l1_line_size() bytes); null for size 0.  Hooks receive
  // the rounded size through their malloc hook.
  void* cacheline_calloc(std::size_t size);
  void* cacheline_calloc(const allocator_hooks* hooks, std::size_t size);

  // Word written over the first word of a block before the layer frees it,
  // so that a late reader of a freed record sees garbage it can recognise.
  inline constexpr std::uint64_t poison_word = 0xCDCDCDCDCDCDCDCDu;

  // Poisons the first word of block (at least 8 bytes) and frees it with
  // checked_free; null is ignored.
  void poison_and_free(void* block);

  // 8, or a power of two from 16 upwards.
  bool valid_alignment(std::size_t alignment);

  // Ends the process with status 1, silently.
  [[noreturn]] void allocation_failure();
}
