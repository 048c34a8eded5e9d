#pragma once

#include "ltlast/formula.hh"
#include "ltlvisit/apcollect.hh"
#include "tgba/tgbaexplicit.hh"

namespace vesk
{
  class bdd_dict;

  // Translates a timed formula into an automaton with one successor per
  // letter of each state: the disjunction of the successors of the
  // letter's alternatives, whose resets and promises are merged by union
  // (under_approx) or by intersection.  Prints on standard output whether
  // the result is exact.  The fourth and fifth arguments are not read
  // (equivalent successors are always merged); the others are those of
  // mtl2tgba_fm.  The caller owns the result; f is not consumed.
  tgba_explicit_formula* mtl2dtgba_fm(
    const ltl::formula* f, bdd_dict* dict, bool under_approx,
    bool unused_merge_equivalent_states = true,
    bool unused_merge_by_label = true, bool fair_loop_approx = false,
    const ltl::proposition_set* unobservable_props = nullptr,
    int reduce_options = 1,
    const ltl::proposition_set* observable_props = nullptr,
    bool one_transition_per_cube = false);
}
