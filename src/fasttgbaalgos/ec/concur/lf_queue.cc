/*
 * Implements a first-in first-out queue with one producer and many consumers, using a dummy head.
 * Enqueue links a node after the tail and then swings the tail. Dequeue swings the head to its
 * successor and hands out that node's payload, and the node then becomes the new dummy. Nodes are
 * carved in order from malloc'd blocks, which are chained through an extra link node at the end of
 * each block. Nothing is freed or reused until lf_queue_destroy walks that chain from
 * first_block_, so both operations can read any node they still see.
 */
#include "fasttgbaalgos/ec/concur/lf_queue.hh"

#include "fasttgbaalgos/ec/concur/allocator.hh"

#include <atomic>
#include <cassert>

namespace vesk
{
  namespace
  {
    constexpr std::int32_t nodes_per_block = 1000;

    // Every word that more than one thread touches goes through this view, so the struct fields
    // can stay plain pointers.
    std::atomic_ref<lf_queue_node*>
    shared(lf_queue_node*& word)
    {
      return std::atomic_ref<lf_queue_node*>(word);
    }

    // A block of per_block nodes and its link node (next null).
    lf_queue_node*
    new_block(std::int32_t per_block)
    {
      auto block = static_cast<lf_queue_node*>(
        checked_malloc(sizeof(lf_queue_node) * (per_block + 1)));
      // Only the link node is initialised; take_node's caller writes each node before linking it.
      block[per_block].next_ = nullptr;
      return block;
    }

    lf_queue_node*
    take_node(lf_queue* q)
    {
      // Node carving is unsynchronised, which is fine because only the producer calls it. With
      // 1000 per block, the 1001st node starts a new block, which is chained through the old
      // block's link node and handed out as its index 0, hence used_ = 1.
      if (q->used_ < q->per_block_)
        return &q->block_[q->used_++];
      lf_queue_node* block = new_block(q->per_block_);
      q->block_[q->per_block_].next_ = block;
      q->block_ = block;
      q->used_ = 1;
      return &block[0];
    }
  }

  lf_queue*
  lf_queue_create()
  {
    auto q = static_cast<lf_queue*>(checked_malloc(sizeof(lf_queue)));
    auto dummy = static_cast<lf_queue_node*>(checked_malloc(sizeof(lf_queue_node)));
    dummy->next_ = nullptr;
    q->head_ = dummy;
    q->tail_ = dummy;
    q->per_block_ = nodes_per_block;
    q->block_ = new_block(q->per_block_);
    q->used_ = 0;
    q->first_block_ = q->block_;
    q->first_dummy_ = dummy;
    return q;
  }

  int
  lf_queue_enqueue(lf_queue* queue, std::int32_t kind, const void* first,
                   const void* second, std::int32_t marks)
  {
    lf_queue_node* node = take_node(queue);
    node->next_ = nullptr;
    node->request = {kind, first, second, marks};
    lf_queue_node* t;
    for (;;)
      {
        t = shared(queue->tail_).load(std::memory_order_acquire);
        lf_queue_node* n = shared(t->next_).load(std::memory_order_acquire);
        // The tail can trail the last node by one. Any thread may advance it, so it is pushed
        // forward before appending.
        while (n)
          {
            // Help a lagging tail.
            shared(queue->tail_).compare_exchange_strong(t, n);
            t = shared(queue->tail_).load(std::memory_order_acquire);
            n = shared(t->next_).load(std::memory_order_acquire);
          }
        lf_queue_node* none = nullptr;
        // Linking publishes the payload written above.
        if (shared(t->next_).compare_exchange_strong(none, node))
          break;
      }
    // This fails when a consumer has already helped the tail to node, which leaves the same
    // result.
    shared(queue->tail_).compare_exchange_strong(t, node);
    return 0;
  }

  lf_queue_request*
  lf_queue_dequeue(lf_queue* queue)
  {
    for (;;)
      {
        lf_queue_node* h = shared(queue->head_).load(std::memory_order_acquire);
        lf_queue_node* t = shared(queue->tail_).load(std::memory_order_acquire);
        lf_queue_node* n = shared(h->next_).load(std::memory_order_acquire);
        // Equal head and tail with a successor means the tail has not been swung yet. It is helped
        // first, so the head never passes the tail.
        if (h == t)
          {
            if (!n)
              return nullptr;
            shared(queue->tail_).compare_exchange_strong(t, n);
            continue;
          }
        // The head never passes the tail, so h lies before t and is linked.
        assert(n);
        // The winner's n becomes the dummy. Its payload stays in place, since nodes are not reused
        // before destroy.
        if (shared(queue->head_).compare_exchange_strong(h, n))
          return &n->request;
      }
  }

  void
  lf_queue_destroy(lf_queue* os)
  {
    assert(os->head_->next_ == 0);
    // Blocks are walked through their link nodes; the newest block's link node holds null.
    for (lf_queue_node* block = os->first_block_; block;)
      {
        lf_queue_node* next = block[os->per_block_].next_;
        poison_and_free(block);
        block = next;
      }
    poison_and_free(os->first_dummy_);
    poison_and_free(os);
  }
}
