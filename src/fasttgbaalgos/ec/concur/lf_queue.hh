#pragma once

#include "fasttgbaalgos/ec/concur/cacheline.hh"

#include <cstddef>
#include <cstdint>

namespace vesk
{
  // The payload of a queued request; the queue does not interpret it.
  struct lf_queue_request
  {
    std::int32_t kind;
    const void* first;
    const void* second;
    std::int32_t marks;
  };

  struct lf_queue_node
  {
    lf_queue_node* next_;
    lf_queue_request request;
  };

  // First-in first-out queue of requests with one producer and any number
  // of consumers.  Nodes come from blocks of per_block_ + 1 nodes (the last
  // one links to the next block) and are freed only with the queue, so a
  // payload handed out by dequeue stays valid until then.
  //
  // Consumers swap the head, the producer the tail and its block fields:
  // each on a line of its own.
  struct lf_queue
  {
    // The current dummy node and the last node (or one behind it).
    lf_queue_node* head_;
    line_padding<lf_queue_node*> head_end_;
    lf_queue_node* tail_;
    line_padding<lf_queue_node*> tail_end_;
    lf_queue_node* block_;
    std::int32_t used_;
    std::int32_t per_block_;
    lf_queue_node* first_block_;
    // The initial dummy node, a separate allocation.
    lf_queue_node* first_dummy_;
  };
  static_assert(a_span_apart(offsetof(lf_queue, head_),
                             offsetof(lf_queue, tail_))
                && a_span_apart(offsetof(lf_queue, tail_),
                                offsetof(lf_queue, block_)));

  lf_queue* lf_queue_create();
  // Producer only.  Returns 0.
  int lf_queue_enqueue(lf_queue* queue, std::int32_t kind, const void* first,
                       const void* second, std::int32_t marks);
  // The next request, null when the queue is empty.
  lf_queue_request* lf_queue_dequeue(lf_queue* queue);
  // The queue must be empty.
  void lf_queue_destroy(lf_queue* os);
}
