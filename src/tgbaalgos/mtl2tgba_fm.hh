#pragma once

#include "ltlast/formula.hh"
#include "ltlvisit/apcollect.hh"
#include "tgba/tgbaexplicit.hh"

namespace vesk
{
  class bdd_dict;

  // Translates a timed formula into a transition-based generalized Büchi
  // automaton whose conditions are BDDs over events, clock constraints and
  // clock resets, with one acceptance condition per promised eventuality.
  // The caller owns the result; f is not consumed.
  //
  // enumerate_letters expands each full valuation of a state's events and
  // clock constraints on its own; merge_equivalent_states replaces each
  // destination by the first formula with the same translation;
  // merge_by_label joins the destinations reached by one label;
  // unobservable_props, when given, switches to a one-hot event encoding
  // in which the observable events are the formula's own propositions and
  // observable_props; reduce_options are the bits given to
  // reduce_to_fixpoint for the input and, less opt_containment and
  // opt_containment_stronger, for every destination (0: none);
  // one_transition_per_cube makes one transition per cube of a condition.
  tgba_explicit_formula* mtl2tgba_fm(
    const ltl::formula* f, bdd_dict* dict, bool enumerate_letters = false,
    bool merge_equivalent_states = true, bool merge_by_label = true,
    bool fair_loop_approx = false,
    const ltl::proposition_set* unobservable_props = nullptr,
    int reduce_options = 1,
    const ltl::proposition_set* observable_props = nullptr,
    bool one_transition_per_cube = false);
}
