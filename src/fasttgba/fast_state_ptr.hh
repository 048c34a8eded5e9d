#pragma once

#include "fasttgba/fasttgba_state.hh"

#include <memory>

namespace vesk
{
  // Gives a fast state's reference back (release_reference) instead of
  // deleting it: states shared through reference counts, or kept in a
  // pool, decide themselves what giving back means.
  struct fast_state_releaser
  {
    void
    operator()(const fasttgba_state* s) const
    {
      s->release_reference();
    }
  };

  // Owns one reference on a fast state (from initial_state(),
  // destination() or add_reference()) and gives it back exactly once,
  // unless release() hands it on.
  using fast_state_ptr =
    std::unique_ptr<const fasttgba_state, fast_state_releaser>;
}
