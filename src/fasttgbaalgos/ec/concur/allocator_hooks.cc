/*
 * Keeps one process-wide pointer to a hooks record. Set and get use release and acquire order, so
 * a thread that loads the pointer also sees the record's fields as they were written before it was
 * stored. allocator_hooks_make builds such a record for the caller to install.
 */
#include "fasttgbaalgos/ec/concur/allocator_hooks.hh"

#include "fasttgbaalgos/ec/concur/allocator.hh"

#include <atomic>

namespace vesk
{
  namespace
  {
    std::atomic<allocator_hooks*> installed_hooks{nullptr};
  }

  void
  allocator_hooks_set(allocator_hooks* hooks)
  {
    installed_hooks.store(hooks, std::memory_order_release);
  }

  allocator_hooks*
  allocator_hooks_get()
  {
    return installed_hooks.load(std::memory_order_acquire);
  }

  void
  allocator_hooks_clear(bool keep)
  {
    if (!keep)
      allocator_hooks_set(nullptr);
  }

  allocator_hooks*
  allocator_hooks_make(void* context,
                       void* (*malloc)(void*, std::size_t),
                       void* (*aligned_alloc)(void*, std::size_t, std::size_t),
                       void* (*realloc)(void*, void*, std::size_t),
                       void (*free)(void*, void*))
  {
    // cacheline_calloc itself goes through any hooks already installed, so a new record can be
    // allocated by the old hooks.
    auto hooks =
      static_cast<allocator_hooks*>(cacheline_calloc(sizeof(allocator_hooks)));
    hooks->context = context;
    hooks->malloc = malloc;
    hooks->aligned_alloc = aligned_alloc;
    hooks->realloc = realloc;
    hooks->free = free;
    return hooks;
  }

  void*
  allocator_hooks_context(const allocator_hooks* hooks)
  {
    // hooks must not be null.
    return hooks->context;
  }
}
