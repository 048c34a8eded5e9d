#pragma once

#include <atomic>
#include <cassert>
#include <cstddef>

namespace vesk
{
  // A state of a fast automaton.  States are reference-counted: every state
  // handed out by initial_state(), destination() or add_reference() carries
  // one reference that its receiver gives back with release_reference().
  // Equal states may be distinct objects (product states), so containers
  // compare and hash them through the functors below.
  class fasttgba_state
  {
  public:
    // 0 when both denote the same state, otherwise a total order.
    virtual int compare_to(const fasttgba_state* other) const = 0;
    // Consistent with compare_to().
    virtual std::size_t hash_value() const = 0;
    // One more reference, for the caller; returns this state.
    virtual const fasttgba_state* add_reference() const = 0;
    // Gives one reference back; by default the state is deleted.
    virtual void
    release_reference() const
    {
      delete this;
    }

  protected:
    fasttgba_state() = default;
    fasttgba_state(const fasttgba_state&) = default;
    fasttgba_state& operator=(const fasttgba_state&) = default;
    virtual ~fasttgba_state() = default;
  };

  // Gives back one of the references counted by refs, one of which the
  // caller holds; true when it was the last, the state then to be
  // destroyed.  A count of 1 is the caller's alone: nobody holds a
  // reference to add another from, so a state dropped by the one search
  // that made it (most destinations are states met before) goes without
  // an atomic step.
  inline bool
  last_reference(std::atomic<int>& refs)
  {
    if (refs.load(std::memory_order_acquire) == 1)
      return true;
    return refs.fetch_sub(1, std::memory_order_acq_rel) == 1;
  }

  struct fasttgba_state_ptr_hash
  {
    std::size_t
    operator()(const fasttgba_state* that) const
    {
      assert(that);
      return that->hash_value();
    }
  };

  struct fasttgba_state_ptr_equal
  {
    bool
    operator()(const fasttgba_state* left, const fasttgba_state* right) const
    {
      assert(left);
      return left->compare_to(right) == 0;
    }
  };

  // The class of the strongly connected component a state belongs to.
  enum scc_strength
  {
    STRONG_SCC = 0,
    WEAK_SCC = 1,
    TERMINAL_SCC = 2,
    NON_ACCEPTING_SCC = 3,
    UNCLASSIFIED_SCC = 4,
  };
}
