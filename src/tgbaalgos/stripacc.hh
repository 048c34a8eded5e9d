#pragma once

#include "tgba/tgbaexplicit.hh"

namespace vesk
{
  class tgba;

  // The reachable part of aut without its acceptance conditions, as a
  // state-based automaton labelled by depth-first numbers (initial state
  // 1).  Every state with a successor is then accepting.  The caller owns
  // the copy.
  sba_explicit_number* remove_acceptance(const tgba* aut);
}
