#pragma once

#include "tgba/tgbaexplicit.hh"

namespace vesk
{
  class tgba;

  // The reachable part of aut, labelled by depth-first numbers (initial
  // state 1), where every state has a transition for every valuation: what
  // a state does not read leads to a sink labelled 0 that loops on true
  // and never accepts.  An input without acceptance condition gets one,
  // carried by every transition but the sink's loop, so the language stays
  // the same.  The caller owns the copy.
  tgba_explicit_number* make_complete(const tgba* aut);
}
