#pragma once

#include "fasttgba/fasttgba_state.hh"
#include "fasttgbaalgos/ec/concur/cacheline.hh"
#include "fasttgbaalgos/ec/concur/lockfree_table.hh"

#include <atomic>

namespace vesk
{
  // The set of states finished by the weak-part workers.
  class sharedhashtable
  {
  public:
    explicit sharedhashtable(int thread_count);
    sharedhashtable(const sharedhashtable&) = delete;
    sharedhashtable& operator=(const sharedhashtable&) = delete;
    // Prints the table summary when something was inserted.
    ~sharedhashtable();

    // Inserts s unless an equal state is present; true when this call
    // added it.  *stored receives the state object the table holds.
    bool insert(const fasttgba_state* s, const fasttgba_state** stored);
    bool contains(const fasttgba_state* s);
    int inserted() const { return inserted_.load(); }

  private:
    int thread_count_;
    lockfree_table* table_;
    [[maybe_unused]] line_padding<lockfree_table*> table_end_;
    // Added to at each new state, read by idle workers: away from the
    // words every operation reads, and from the blocks beside the object.
    std::atomic<int> inserted_;
    [[maybe_unused]] line_padding<std::atomic<int>> inserted_end_;
  };
}
