#pragma once

#include "fasttgba/fasttgba_state.hh"
#include "fasttgbaalgos/ec/concur/cacheline.hh"
#include "fasttgbaalgos/ec/concur/open_set.hh"

#include <atomic>

namespace vesk
{
  // The open set of states shared by the terminal-part workers: every
  // state ever pushed, and a stack of those not yet popped.
  class openset
  {
  public:
    explicit openset(int thread_count);
    openset(const openset&) = delete;
    openset& operator=(const openset&) = delete;
    // Prints the table summary and first entries when something was
    // inserted.
    ~openset();

    // True when s was new (it is pushed and counted).  The stack holds the
    // caller's pointer s, which the caller keeps alive.
    bool push(const fasttgba_state* s);
    // A state not popped yet, null when there is none.
    const fasttgba_state* pop(int thread);
    int inserted() const { return inserted_.load(); }

  private:
    open_set* os_;
    int thread_count_;
    [[maybe_unused]] line_padding<int> thread_count_end_;
    // Added to at each new state, read by idle workers: away from the
    // words every operation reads, and from the blocks beside the object.
    std::atomic<int> inserted_;
    [[maybe_unused]] line_padding<std::atomic<int>> inserted_end_;
  };
}
