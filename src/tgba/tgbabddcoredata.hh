#pragma once

#include <bdd.h>

namespace vesk
{
  class bdd_dict;

  // The whole of an automaton as BDDs: a transition relation over Now,
  // Next and proposition variables (a source state, a destination state,
  // a letter), the accepting transitions conjoined with the minterms of
  // their conditions, and the cube of each kind of variable.  Each state
  // variable is a pair of consecutive dictionary variables, Now v and
  // Next v+1.  The record shares its BDDs when copied; the dictionary is
  // not owned.
  struct tgba_bdd_encoding
  {
    explicit tgba_bdd_encoding(bdd_dict* d);
    // The record of the synchronised product: relations conjoined, cubes
    // joined, acceptance of each side in minterm form over both sides'
    // conditions.  A variable of both sides stays one condition, so a
    // product meant as an intersection renames the shared variables of one
    // side first (bdd_concrete_product does).
    tgba_bdd_encoding(const tgba_bdd_encoding& left,
                      const tgba_bdd_encoding& right);
    tgba_bdd_encoding(const tgba_bdd_encoding&) = default;
    tgba_bdd_encoding& operator=(const tgba_bdd_encoding&) = default;

    void add_state_pair(const bdd& now, const bdd& next);
    void add_proposition(const bdd& var);
    void add_acceptance_var(const bdd& var);

    // Keeps only the transitions whose destination is reachable from init
    // in one step or more and can reach, inside that set, a transition of
    // every acceptance condition.
    void prune_unaccepting_sccs(const bdd& init);
    // The largest subset of s whose states can all reach, without leaving
    // it, a transition accepting for the minterm m into it; j is the
    // relation without its letters.
    bdd keep_accepting_states(bdd s, const bdd& m, const bdd& j) const;

    bdd relation;
    bdd acceptance;
    bdd acceptance_support;
    bdd all_acceptance;
    bdd now_set;
    bdd next_set;
    bdd nownext_set;
    bdd notnow_set;
    bdd notnext_set;
    bdd prop_set;
    bdd notprop_set;
    bdd propnext_set;
    bdd acc_set;
    bdd notacc_set;
    bdd negacc_set;
    bdd_dict* dict;
  };
}
