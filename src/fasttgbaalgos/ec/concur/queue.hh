#pragma once

#include "fasttgbaalgos/ec/concur/cacheline.hh"
#include "fasttgbaalgos/ec/concur/lf_queue.hh"

#include <atomic>
#include <cstdint>

namespace vesk
{
  // The request lists from the asynchronous producers to their consumers:
  // one list per producer, which only that producer fills; consumers poll
  // the lists round-robin through a shared cursor.  A request's non-null
  // states each carry one reference, which its consumer gives back once it
  // has applied the request; requests left over are drained and their
  // references given back with the queue.
  class queue
  {
  public:
    explicit queue(int count);
    queue(const queue&) = delete;
    queue& operator=(const queue&) = delete;
    ~queue();

    // Producer of list k only.
    void enqueue(int k, std::int32_t kind, const void* first,
                 const void* second, std::int32_t marks);
    // The next request of the list at the cursor, which moves on; null when
    // that list is empty.
    lf_queue_request* poll();
    int count() const { return count_; }

  private:
    lf_queue** lists_;
    int count_;
    [[maybe_unused]] line_padding<int> count_end_;
    // Several consumers may poll the same list in one round: harmless.
    // Every poll moves it; producers read the lists at every request.  It
    // keeps away from the blocks beside the object too.
    std::atomic<int> cursor_;
    [[maybe_unused]] line_padding<std::atomic<int>> cursor_end_;
  };

  // Gives back the references a request carries.
  void release_request_states(const lf_queue_request& r);
}
