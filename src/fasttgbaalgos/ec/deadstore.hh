#pragma once

#include "fasttgba/fasttgba_state.hh"
#include "fasttgbaalgos/ec/state_map.hh"

#include <cstddef>

namespace vesk
{
  // The states whose component is closed.  The store owns one reference on
  // each state it holds and gives them back when it is destroyed; nothing
  // is ever removed.
  class deadstore
  {
  public:
    deadstore() = default;
    deadstore(const deadstore&) = delete;
    deadstore& operator=(const deadstore&) = delete;
    virtual ~deadstore();

    // Takes over the caller's reference; the state must not be there yet.
    void add(const fasttgba_state* state);
    bool contains(const fasttgba_state* state) const;
    std::size_t size() const { return store_.size(); }

  private:
    fast_state_hash_set store_;
  };
}
