#pragma once

// What the parallel workers add to the depth-first loop of the sequential
// checks: stopping from outside, and closing components whose states are
// kept by a shared structure rather than a private dead store.

#include "fasttgba/fasttgba.hh"
#include "fasttgba/fasttgba_state.hh"
#include "fasttgbaalgos/ec/search.hh"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vesk
{
  // depth_first_loop, ended before any step once stopped() holds (the
  // destination in hand is then given back).
  template <typename Entry, typename Stopped, typename Expand, typename Leave,
            typename Follow>
  void
  stoppable_loop(std::vector<Entry>& todo, Stopped stopped, Expand expand,
                 Leave leave, Follow follow)
  {
    depth_first_loop(
      todo, expand, [&] { return stopped() || leave(); },
      [&](const fasttgba_state* d) {
        if (stopped())
          {
            d->release_reference();
            return true;
          }
        return follow(d);
      });
  }

  // The search loop of a worker c (a sequential check with todo, leave,
  // enter and merge steps) over automaton a, until stopped() holds: the
  // successors of a state met for the first time are shuffled with seed
  // when swarming; status(d) classifies a destination, transitions counts
  // them and found is set by an accepting merge (or leave step).
  // before_step() runs before each leave or follow step.
  template <typename Check, typename Entry, typename Stopped, typename Status,
            typename Before>
  void
  search_until_stopped(Check& c, std::vector<Entry>& todo, const fasttgba* a,
                       bool swarming, int seed, Stopped stopped,
                       Status status, std::int64_t& transitions, bool& found,
                       Before before_step)
  {
    stoppable_loop(
      todo, stopped,
      [&](const fasttgba_state* s) {
        return swarming ? a->shuffled_successors(s, seed) : a->successors(s);
      },
      [&] {
        before_step();
        c.leave_state();
        return found;
      },
      [&](const fasttgba_state* d) {
        before_step();
        ++transitions;
        return follow_successor(c, d, status(d), found);
      });
  }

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
