#pragma once

#include <cstddef>

namespace vesk
{
  // Replacement allocation functions.  While a record is installed, every
  // allocation function of the layer forwards to it; each hook receives the
  // record's context first.  The aligned_alloc hook must return zeroed
  // memory.
  struct allocator_hooks
  {
    void* context;
    void* (*malloc)(void* context, std::size_t size);
    void* (*aligned_alloc)(void* context, std::size_t alignment,
                           std::size_t size);
    void* (*realloc)(void* context, void* block, std::size_t size);
    void (*free)(void* context, void* block);
  };

  // Installs hooks (null restores the default paths).  Set them before any
  // thread allocates through the layer.
  void allocator_hooks_set(allocator_hooks* hooks);
  allocator_hooks* allocator_hooks_get();
  // Removes the installed hooks unless keep is true.
  void allocator_hooks_clear(bool keep);
  // A new record, allocated with cacheline_calloc; the caller frees it
  // with checked_free once it is no longer installed.
  allocator_hooks*
  allocator_hooks_make(void* context,
                       void* (*malloc)(void*, std::size_t),
                       void* (*aligned_alloc)(void*, std::size_t, std::size_t),
                       void* (*realloc)(void*, void*, std::size_t),
                       void (*free)(void*, void*));
  void* allocator_hooks_context(const allocator_hooks* hooks);
}
