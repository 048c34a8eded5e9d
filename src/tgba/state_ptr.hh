#pragma once

#include "tgba/state.hh"

#include <memory>

namespace vesk
{
  // Gives a state back to its automaton (state::release) instead of
  // deleting it: automata that keep their states in tables of their own
  // make release() do nothing.
  struct state_releaser
  {
    void
    operator()(const state* s) const
    {
      s->release();
    }
  };

  // Owns one state obtained from an automaton (initial state, destination,
  // duplicate, projection) and gives it back exactly once.
  using state_ptr = std::unique_ptr<const state, state_releaser>;
}
