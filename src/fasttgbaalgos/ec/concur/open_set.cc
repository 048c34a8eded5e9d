/*
 * Keeps every pushed state in a lock-free table and a lock-free stack of the states not yet
 * popped. Push inserts into the table first, and only a winning insert links a node, so each key
 * enters the stack at most once. Pop unlinks the top and parks it on the calling thread's list.
 * Destroy frees the stack, every parked list and then the table.
 */
#include "fasttgbaalgos/ec/concur/open_set.hh"

#include "fasttgbaalgos/ec/concur/allocator.hh"

#include <atomic>
#include <cassert>

namespace vesk
{
  namespace
  {
    std::atomic_ref<open_set_node*>
    shared(open_set_node*& word)
    {
      return std::atomic_ref<open_set_node*>(word);
    }

    void
    free_list(open_set_node* node)
    {
      while (node)
        {
          open_set_node* next = node->next;
          poison_and_free(node);
          node = next;
        }
    }
  }

  open_set*
  open_set_create(const key_traits* traits, int scale, int thread_count)
  {
    assert(thread_count > 0);
    auto os_ = static_cast<open_set*>(checked_malloc(sizeof(open_set)));
    os_->table_ = lockfree_table_create(traits, scale);
    assert(os_->table_);
    os_->top_ = nullptr;
    os_->slots_ = static_cast<open_set_slot*>(
      cacheline_calloc(sizeof(open_set_slot) * thread_count));
    os_->thread_count_ = thread_count;
    return os_;
  }

  int
  open_set_push(open_set* os, const void* key)
  {
    void* stored = nullptr;
    // A true result means the key was already present, so nothing is pushed.
    if (lockfree_table_compare_and_set(os->table_, key, EXPECT_ABSENT, 1,
                                       &stored, 0))
      return 0;
    // The node holds the caller's pointer, not the table's stored key.
    auto node = static_cast<open_set_node*>(checked_malloc(sizeof(open_set_node)));
    node->key = key;
    open_set_node* top = shared(os->top_).load(std::memory_order_acquire);
    // On each failed swap top is reloaded, so next is set again before the retry.
    do
      shared(node->next).store(top, std::memory_order_release);
    while (!shared(os->top_).compare_exchange_weak(top, node));
    return 1;
  }

  const void*
  open_set_pop(open_set* os, int thread)
  {
    assert(thread >= 0 && thread < os->thread_count_);
    open_set_node* top = shared(os->top_).load(std::memory_order_acquire);
    // A failed swap reloads top, and next is read again from the new top.
    while (top
           && !shared(os->top_).compare_exchange_weak(
             top, shared(top->next).load(std::memory_order_acquire)))
      continue;
    if (!top)
      return nullptr;
    const void* key = top->key;
    // Readers that still hold top only read next and then fail their
    // swap: top is never pushed again.
    shared(top->next).store(os->slots_[thread].popped,
                            std::memory_order_release);
    os->slots_[thread].popped = top;
    return key;
  }

  void
  open_set_destroy(open_set* os, bool verbose)
  {
    // Assumes no thread is still pushing or popping.
    free_list(os->top_);
    for (int i = 0; i < os->thread_count_; ++i)
      free_list(os->slots_[i].popped);
    if (verbose)
      lockfree_table_dump(os->table_, true);
    lockfree_table_destroy(os->table_);
    poison_and_free(os->slots_);
    poison_and_free(os);
  }
}
