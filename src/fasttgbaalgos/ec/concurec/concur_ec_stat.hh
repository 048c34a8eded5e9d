#pragma once

#include "fasttgbaalgos/ec/concur/cacheline.hh"
#include "fasttgbaalgos/ec/ec.hh"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

namespace vesk
{
  // The flags and counters through which the workers of one parallel check
  // stop each other; set to 1 only, never cleared while workers run.
  using shared_flag = std::atomic<std::int32_t>;

  // Time stamps of the workers: a monotonic clock, zero until taken.
  using worker_clock = std::chrono::steady_clock;
  using worker_time = worker_clock::time_point;

  // Milliseconds from start to end, truncated toward zero.
  inline std::int64_t
  elapsed_between(worker_time start, worker_time end)
  {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(end - start)
             .count()
           / 1000000;
  }

  // The same, 0 instead of a negative value (a worker stopped before it
  // took its end stamp).
  inline std::int64_t
  elapsed_or_zero(worker_time start, worker_time end)
  {
    std::int64_t e = elapsed_between(start, end);
    return e < 0 ? 0 : e;
  }

  inline bool
  raised(const shared_flag* f)
  {
    return f->load() != 0;
  }

  inline void
  raise(shared_flag* f)
  {
    f->store(1);
  }

  // What the parallel check asks of each of its workers.  Workers write
  // their counters at every step: this class's padding, right after the
  // virtual table pointer at the start of the object, puts a worker's own
  // words a span past that start, off the lines of whatever was allocated
  // before it (most often another worker).  A worker derives from this
  // class first, so that none of its words comes before the padding.
  class concur_ec_stat : public ec
  {
  public:
    // True when the worker's search found an accepting cycle (an accepting
    // terminal state for the terminal-part workers).
    bool check() override = 0;
    ~concur_ec_stat() override = default;
    // The value check() returned; false before.
    virtual bool has_counterexample() = 0;
    virtual std::string statistics_csv() = 0;
    virtual std::int64_t elapsed_ms() = 0;
    virtual int inserted_states() = 0;

  private:
    [[maybe_unused]] line_padding<void*> lead_;
  };
}
