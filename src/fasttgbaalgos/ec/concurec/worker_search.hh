#pragma once

// What the parallel workers add to the steps of the sequential checks:
// closing components whose states are kept by a shared structure rather
// than a private dead store.  (Their search loop, stopped from outside, is
// the sequential checks' run_search().)

#include "fasttgba/fasttgba_state.hh"
#include "fasttgbaalgos/ec/search.hh"

#include <cstddef>
#include <vector>

namespace vesk
{
  // Closes the component rooted at s, numbered k, of a search whose map H
  // holds only open states numbered 0 to its size - 1: s and the states
  // numbered above k (the last ones of live) leave H, and H's references
  // are given back (the shared union-find keeps its own).  True when s was
  // alone in its component.
  inline bool
  release_closed_component(const fasttgba_state* s, int k,
                           std::vector<const fasttgba_state*>& live,
                           state_index_map& H)
  {
    H.erase(s);
    s->release_reference();
    bool alone = static_cast<std::size_t>(k) >= H.size();
    while (static_cast<std::size_t>(k) < H.size())
      {
        const fasttgba_state* l = live.back();
        H.erase(l);
        l->release_reference();
        live.pop_back();
      }
    return alone;
  }

  // Gives back and forgets the states of live numbered above p, or all of
  // them when all is true.
  inline void
  release_live_above(int p, bool all, std::vector<const fasttgba_state*>& live,
                     state_index_map& H)
  {
    while (!live.empty())
      {
        const fasttgba_state* l = live.back();
        auto i = H.find(l);
        if (!all && i != H.end() && i->second <= p)
          return;
        if (i != H.end())
          H.erase(i);
        l->release_reference();
        live.pop_back();
      }
  }
}
