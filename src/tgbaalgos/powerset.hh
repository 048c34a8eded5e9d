#pragma once

#include "tgba/state.hh"
#include "tgba/tgbaexplicit.hh"
#include "tgbaalgos/stateset.hh"

#include <map>
#include <set>

namespace vesk
{
  class tgba;

  // A state of a subset automaton: states of the input, held as the
  // canonical pointers of a subset_map, so that two subsets denote the
  // same state exactly when they hold the same pointers.
  using state_subset = std::set<const state*, state_less_functor>;

  // What the subset construction tells its caller about the states it
  // made.  Gives back the input states it holds when destroyed.
  struct subset_map
  {
    subset_map() = default;
    subset_map(const subset_map&) = delete;
    subset_map& operator=(const subset_map&) = delete;
    ~subset_map();

    // Label of a state of the result (1, 2, ...) -> its subset.
    std::map<int, state_subset> subsets;
    // One copy of every input state met; the subsets point to these.
    state_hash_set canonical_states;
  };

  // The deterministic automaton whose states are the subsets of aut's
  // states reachable by the classical powerset construction, one
  // transition per letter (a full valuation of the variables that the
  // subset's members read) unless merge joins transitions with the same
  // destination.  Labels follow the breadth-first order of discovery,
  // letters in the order they are drawn; the initial subset is 1.  The
  // result has no acceptance condition and is owned by the caller; m must
  // be empty and stays the caller's.
  tgba_explicit_number* subset_construction(const tgba* aut, subset_map& m,
                                            bool merge);
  // The same with a map of its own, merged.
  tgba_explicit_number* subset_construction(const tgba* aut);
}
