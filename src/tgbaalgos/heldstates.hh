#pragma once

#include "tgba/state.hh"

#include <utility>

namespace vesk
{
  // The state of an element of a set of states or of a map keyed by
  // states.
  inline const state*
  held_state(const state* s)
  {
    return s;
  }

  template <class Value>
  const state*
  held_state(const std::pair<const state* const, Value>& e)
  {
    return e.first;
  }

  // Gives back every state that c (a hash set or map keyed by states,
  // which owns them) holds, and empties it.  Each state leaves c before it
  // is given back: a hashed container must not look at a freed key.
  template <class Container>
  void
  release_states(Container& c)
  {
    auto i = c.begin();
    while (i != c.end())
      {
        const state* s = held_state(*i);
        i = c.erase(i);
        s->release();
      }
  }

  // The element of c equal to s, or c.end().  When c holds another copy
  // of s, s is given back and becomes that copy, so the caller goes on
  // with the one c owns.
  template <class Container>
  auto
  find_held(Container& c, const state*& s)
  {
    auto i = c.find(s);
    if (i != c.end() && held_state(*i) != s)
      {
        s->release();
        s = held_state(*i);
      }
    return i;
  }
}
