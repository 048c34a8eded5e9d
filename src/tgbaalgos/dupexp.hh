#pragma once

#include "tgba/state.hh"
#include "tgba/tgbaexplicit.hh"

#include <map>

namespace vesk
{
  class tgba;

  // From a state of a copy to the source state it stands for.  The values
  // are copies that the holder of the map gives back with release().
  using state_relation = std::map<const state*, const state*, state_less_functor>;

  // The reachable part of aut renumbered in breadth-first or depth-first
  // discovery order (the initial state is 1), with every transition kept
  // as it is and the acceptance conditions of aut.  The caller owns the
  // copy.  The forms with a relation add one entry per copied state,
  // replacing (and giving back) an entry already held for the same key.
  tgba_explicit_number* copy_breadth_first(const tgba* aut);
  tgba_explicit_number* copy_breadth_first(const tgba* aut,
                                           state_relation& rel);
  tgba_explicit_number* copy_depth_first(const tgba* aut);
  tgba_explicit_number* copy_depth_first(const tgba* aut,
                                         state_relation& rel);
}
