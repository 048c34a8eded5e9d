#pragma once

#include "ltlvisit/apcollect.hh"
#include "tgba/tgbaexplicit.hh"

namespace vesk
{
  class bdd_dict;
  namespace ltl
  {
    class environment;
  }

  // A random automaton of n states named "S0" .. "S(n-1)", "S0" initial,
  // all reachable, each with between 1 and n distinct successors: one
  // more than a normal draw of mean (n-1)d and variance (n-1)d(1-d),
  // redrawn until it fits.  Each transition reads a full valuation of ap,
  // each proposition positive with probability t, and carries each of the
  // acc conditions "a0", "a1", ... (looked up in env) with probability a.
  // Every draw comes from the C library's rand(), in a fixed order, so a
  // seed fixes the automaton.  n must be positive and d within 0 and 1.
  // The caller owns the result.
  tgba_explicit_string* random_automaton(int n, float d,
                                         const ltl::proposition_set* ap,
                                         bdd_dict* dict, int acc, float a,
                                         float t, ltl::environment* env);
}
