#pragma once

#include "ltlast/formula.hh"

#include <iosfwd>

namespace vesk
{
  class tgba;

  // Writes g, which has at most one acceptance condition, as a Promela
  // never claim: one labelled block per reachable state in breadth-first
  // order, the initial state first.  A state is accepting when g says so
  // (an sba) or when its transitions carry the acceptance condition.  When
  // a state's transitions disagree on that, the claim of g's state-based
  // degeneralization is written instead, which is exact.  f, when not
  // null, is written as a comment on the first line; with comments, each
  // state's text follows its label as a comment.
  std::ostream& write_never_claim(std::ostream& os, const tgba* g,
                                  const ltl::formula* f = nullptr,
                                  bool comments = false);

  // Whether write_never_claim writes the claim of g's state-based
  // degeneralization (tgba_sba_proxy) instead of g's: a consumer that
  // explores g beside Spin must explore that same automaton.
  bool never_claim_degeneralizes(const tgba* g);
}
