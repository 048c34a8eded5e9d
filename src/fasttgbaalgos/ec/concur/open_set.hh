#pragma once

#include "fasttgbaalgos/ec/concur/cacheline.hh"
#include "fasttgbaalgos/ec/concur/lockfree_table.hh"

#include <cstddef>

namespace vesk
{
  struct open_set_node
  {
    open_set_node* next;
    const void* key;
  };

  // The nodes one thread popped, linked through next, alone on their line:
  // each pop writes it.
  struct open_set_slot
  {
    open_set_node* popped;
    line_padding<open_set_node*> end_;
  };
  static_assert(sizeof(open_set_slot) == false_sharing_span);

  // The set of states ever pushed (a lockfree_table, each with value 1)
  // and a lock-free stack of those not yet popped.  A popped node is
  // parked on its thread's list and freed only with the set: a pop that
  // read it as top may still read its next field, and since every state is
  // pushed once a node never comes back to the top.
  // Every push and pop swaps the top: it has a line of its own, away from
  // the words every operation reads.
  struct open_set
  {
    lockfree_table* table_;
    line_padding<lockfree_table*> table_end_;
    open_set_node* top_;
    line_padding<open_set_node*> top_end_;
    // Per thread, the nodes it popped.
    open_set_slot* slots_;
    int thread_count_;
  };
  static_assert(a_span_apart(offsetof(open_set, table_),
                             offsetof(open_set, top_))
                && a_span_apart(offsetof(open_set, top_),
                                offsetof(open_set, slots_)));

  open_set* open_set_create(const key_traits* traits, int scale,
                            int thread_count);
  // 1 when key was never in the set (it is inserted and pushed), else 0.
  int open_set_push(open_set* os, const void* key);
  // The key of the top node, null when the stack is empty; the key stays
  // in the set.
  const void* open_set_pop(open_set* os, int thread);
  // Verbose dumps the table with its first entries.
  void open_set_destroy(open_set* os, bool verbose);
}
