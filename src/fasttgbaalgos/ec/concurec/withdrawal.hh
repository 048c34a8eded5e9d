#pragma once

#include <cstdint>

namespace vesk
{
  // When a swarming worker leaves a search whose states the workers record
  // in the shared union-find as they enter them: once it has entered at
  // least a given number of states that other workers had entered before
  // it, and these are more than a quarter of those it entered first.
  // Where components close all along, a worker walks behind the others in
  // a few percent of its states only; inside one component that does not
  // split, every worker would otherwise walk all of it with stacks and maps
  // of its own.
  class withdrawal_rule
  {
  public:
    // limit 0, the default, never withdraws.
    void allow(std::int64_t limit) { limit_ = limit; }
    bool allowed() const { return limit_ != 0; }

    // Counts one state entered; first: no other worker had entered it.
    void
    entered(bool first)
    {
      if (first)
        ++first_;
      else
        ++retraced_;
    }

    // Whether the worker leaves now (and for good).  A worker that tells
    // how many of the states it entered are still open leaves sooner when
    // nearly all of them are: then it is inside one component that has not
    // split so far, where the states the others entered before it grow as
    // the square of its own, and waiting for a quarter of its states to be
    // retraced would make it walk a fixed share of the component, however
    // large, before leaving.
    bool
    withdraws(std::int64_t open = -1)
    {
      if (limit_ && retraced_ >= limit_ && 4 * retraced_ > first_)
        withdrawn_ = true;
      else if (limit_ && open >= 0 && retraced_ >= limit_ / 4
               && 16 * retraced_ > first_
               && 16 * open > 15 * (first_ + retraced_))
        withdrawn_ = true;
      return withdrawn_;
    }

    bool withdrawn() const { return withdrawn_; }
    // States entered first by this worker.
    std::int32_t first_entered() const { return first_; }

  private:
    std::int32_t first_ = 0;
    std::int64_t retraced_ = 0;
    std::int64_t limit_ = 0;
    bool withdrawn_ = false;
  };
}
