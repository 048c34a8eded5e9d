/*
 * Holds one lf_queue per producer, polled round-robin by consumers. The destructor drains each
 * list and gives back the references its leftover requests carry.
 */
#include "fasttgbaalgos/ec/concur/queue.hh"

#include "fasttgba/fasttgba_state.hh"
#include "fasttgbaalgos/ec/concur/allocator.hh"

#include <cassert>

namespace vesk
{
  void
  release_request_states(const lf_queue_request& r)
  {
    // A null first or second carries no reference.
    if (r.first)
      static_cast<const fasttgba_state*>(r.first)->release_reference();
    if (r.second)
      static_cast<const fasttgba_state*>(r.second)->release_reference();
  }

  queue::queue(int count) : count_(count), cursor_(0)
  {
    assert(count > 0);
    lists_ = static_cast<lf_queue**>(checked_malloc(sizeof(lf_queue*) * count));
    for (int i = 0; i < count; ++i)
      lists_[i] = lf_queue_create();
  }

  queue::~queue()
  {
    for (int i = 0; i < count_; ++i)
      {
        // Leftover requests are drained before each list is destroyed.
        while (lf_queue_request* r = lf_queue_dequeue(lists_[i]))
          release_request_states(*r);
        lf_queue_destroy(lists_[i]);
        lists_[i] = nullptr;
      }
    poison_and_free(lists_);
  }

  void
  queue::enqueue(int k, std::int32_t kind, const void* first,
                 const void* second, std::int32_t marks)
  {
    assert(k >= 0 && k < count_);
    lf_queue_enqueue(lists_[k], kind, first, second, marks);
  }

  lf_queue_request*
  queue::poll()
  {
    // The load and store are separate, so two consumers may take the same index in one round. The
    // cursor wraps modulo count_: with 3 lists it reads 0, 1, 2, 0.
    int i = cursor_.load();
    cursor_.store((i + 1) % count_);
    return lf_queue_dequeue(lists_[i]);
  }
}
