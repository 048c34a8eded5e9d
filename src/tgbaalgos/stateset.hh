#pragma once

#include "tgba/state.hh"
#include "tgbaalgos/heldstates.hh"

#include <unordered_set>

namespace vesk
{
  // States compared through their interface, one copy of each.
  using state_hash_set =
    std::unordered_set<const state*, state_hash_functor, state_equal_functor>;

  // A set of states that gives them back when it goes.
  struct released_state_set
  {
    released_state_set() = default;
    released_state_set(const released_state_set&) = delete;
    released_state_set& operator=(const released_state_set&) = delete;
    ~released_state_set() { release_states(states); }

    state_hash_set states;
  };
}
