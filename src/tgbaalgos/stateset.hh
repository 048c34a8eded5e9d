#pragma once

#include "tgba/state.hh"

#include <type_traits>
#include <unordered_set>

namespace vesk
{
  // States compared through their interface, one copy of each.
  using state_hash_set =
    std::unordered_set<const state*, state_hash_functor, state_equal_functor>;

  // Gives back every state kept as a key of c (a set of states or a map
  // from states) and empties c.  Each key is erased before it is given
  // back: a hashed container must not look at a released state.
  template <typename Container>
  void
  release_keys(Container& c)
  {
    auto i = c.begin();
    while (i != c.end())
      {
        const state* s;
        if constexpr (std::is_convertible_v<decltype(*i), const state*>)
          s = *i;
        else
          s = i->first;
        i = c.erase(i);
        s->release();
      }
  }

  // A set of states that gives them back when it goes.
  struct released_state_set
  {
    released_state_set() = default;
    released_state_set(const released_state_set&) = delete;
    released_state_set& operator=(const released_state_set&) = delete;
    ~released_state_set() { release_keys(states); }

    state_hash_set states;
  };
}
