#pragma once

#include "tgba/state.hh"
#include "tgba/succiter.hh"
#include "tgbaalgos/stateset.hh"

#include <deque>
#include <unordered_map>

namespace vesk
{
  class scc_decomposition;
  class tgba;

  // Enumerates the elementary cycles of one SCC by a depth-first search
  // with blocking, on explicit stacks.  A cycle is a sequence of
  // transitions: parallel transitions make distinct cycles and a self-loop
  // is a cycle of one state.  Each cycle is handed to on_cycle, which reads
  // it from dfs_: the entries from the one holding start up to the top,
  // each iterator standing on the transition the cycle takes (the top one
  // on the transition that closes it).
  class enumerate_cycles
  {
  protected:
    struct state_record
    {
      // The state has left the stack at least once.
      bool explored = false;
      // Set when pushed; cleared only by unblock_state.
      bool blocked = false;
      // Successors skipped when this state's successors are scanned.
      state_hash_set closed_successors;
      // States to unblock when this one is unblocked.
      state_hash_set blocked_predecessors;
    };

    // One copy per distinct state, given back when an enumeration ends.
    using tag_map = std::unordered_map<const state*, state_record,
                                       state_hash_functor, state_equal_functor>;
    // Elements of an unordered map stay where they are when it grows.
    using tagged_state = tag_map::value_type*;

    struct stack_entry
    {
      tagged_state position;
      // Absent until the entry is first visited, then owned by it.
      tgba_succ_iterator* iterator = nullptr;
      bool found_cycle = false;
    };

  public:
    // sm must have been computed and must outlive this object.
    explicit enumerate_cycles(const scc_decomposition& sm);
    enumerate_cycles(const enumerate_cycles&) = delete;
    enumerate_cycles& operator=(const enumerate_cycles&) = delete;
    virtual ~enumerate_cycles();

    // Enumerates the cycles of component scc, until on_cycle returns
    // false.  Can be called again for other components.
    void enumerate_in(unsigned scc);

    // Called once per cycle with the stored state where it starts; false
    // stops the enumeration.  By default, writes the texts of the cycle's
    // states, each followed by a blank, and a newline on standard output.
    virtual bool on_cycle(const state* start);

  protected:
    // The stored copy of s (which is given back if one was already
    // stored), with its record.
    tagged_state record_of(const state* s);
    void push_entry(tagged_state position);
    // x's successor y stays skipped until y is unblocked, which unblocks x.
    void block_on(tagged_state x, tagged_state y);
    void unblock_state(tagged_state position);
    // The stack entry of the cycle that on_cycle was given start for.
    std::deque<stack_entry>::iterator entry_of(const state* start);

    tag_map tags_;
    const tgba* automaton_;
    const scc_decomposition& decomposition_;
    std::deque<stack_entry> dfs_;

  private:
    void clean_up();
  };
}
