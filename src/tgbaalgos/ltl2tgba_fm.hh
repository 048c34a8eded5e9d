#pragma once

#include "ltlast/formula.hh"
#include "ltlvisit/apcollect.hh"
#include "tgba/tgbaexplicit.hh"

namespace vesk
{
  class bdd_dict;

  // Translates an untimed formula (propositions, constants, Not, X, F, G,
  // And, Or, Xor, Implies, Equiv, U, R, W, M) into a transition-based
  // generalized Büchi automaton, with the tableau of mtl2tgba_fm and the
  // same options, one transition per destination and promise set.  Timed
  // nodes, Finish and automaton operators stop the program with the
  // assertion "unsupported operator".  It leaves the dictionary's event,
  // constraint and clock registries alone: its automata are not meant for
  // the timed writers.  The caller owns the result; f is not consumed.
  tgba_explicit_formula* ltl2tgba_fm(
    const ltl::formula* f, bdd_dict* dict, bool enumerate_letters = false,
    bool merge_equivalent_states = true, bool merge_by_label = true,
    bool fair_loop_approx = false,
    const ltl::proposition_set* unobservable_props = nullptr,
    int reduce_options = 1);

  // Whether ltl2tgba_fm has a rule for every node of f: false as soon as f
  // holds a timed node, Finish or an automaton operator.
  bool ltl2tgba_fm_translates(const ltl::formula* f);
}
