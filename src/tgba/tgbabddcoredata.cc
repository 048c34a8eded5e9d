/*
 * Keeps the BDD record of an automaton. The add_* calls grow the variable cubes one variable at a
 * time. The two-record constructor builds a synchronised product. prune_unaccepting_sccs cuts the
 * relation to the part that is reachable and can still reach every acceptance condition, using
 * keep_accepting_states as a greatest fixpoint per condition.
 */
#include "tgba/tgbabddcoredata.hh"

#include "tgba/bdddict.hh"
#include "tgba/bddsupport.hh"

#include <cassert>

namespace vesk
{
  // Every cube starts empty (bddtrue) and the relation allows everything until it is restricted;
  // no transition is accepting yet.
  tgba_bdd_encoding::tgba_bdd_encoding(bdd_dict* d)
    : relation(bddtrue), acceptance(bddfalse), acceptance_support(bddtrue),
      all_acceptance(bddfalse), now_set(bddtrue), next_set(bddtrue),
      nownext_set(bddtrue), notnow_set(bddtrue), notnext_set(bddtrue),
      prop_set(bddtrue), notprop_set(bddtrue), propnext_set(bddtrue),
      acc_set(bddtrue), notacc_set(bddtrue), negacc_set(bddtrue), dict(d)
  {
  }

  tgba_bdd_encoding::tgba_bdd_encoding(const tgba_bdd_encoding& left,
                                       const tgba_bdd_encoding& right)
    : relation(left.relation & right.relation),
      acceptance_support(left.acceptance_support & right.acceptance_support),
      now_set(left.now_set & right.now_set),
      next_set(left.next_set & right.next_set),
      nownext_set(left.nownext_set & right.nownext_set),
      notnow_set(left.notnow_set & right.notnow_set),
      notnext_set(left.notnext_set & right.notnext_set),
      prop_set(left.prop_set & right.prop_set),
      notprop_set(left.notprop_set & right.notprop_set),
      propnext_set(left.propnext_set & right.propnext_set),
      acc_set(left.acc_set & right.acc_set),
      notacc_set(left.notacc_set & right.notacc_set),
      negacc_set(left.negacc_set & right.negacc_set), dict(left.dict)
  {
    assert(dict == right.dict);
    // A condition of one side is a minterm of the product only once the
    // other side's own conditions are negated in it, as in a union of
    // acceptance sets; a variable of both sides stays one condition.
    bdd right_only_neg =
      bdd_exist(right.negacc_set, support_cube(left.negacc_set));
    bdd left_only_neg =
      bdd_exist(left.negacc_set, support_cube(right.negacc_set));
    bdd left_acc = left.acceptance & right_only_neg;
    acceptance = left_acc | (right.acceptance & left_only_neg);
    bdd left_all = left.all_acceptance & right_only_neg;
    all_acceptance = left_all | (right.all_acceptance & left_only_neg);
  }

  void
  tgba_bdd_encoding::add_state_pair(const bdd& now, const bdd& next)
  {
    // A Now variable is a non-Next variable, a Next variable is a non-Now variable, and both are
    // neither propositions nor acceptance variables.
    bdd both = now & next;
    now_set &= now;
    next_set &= next;
    nownext_set &= both;
    notnow_set &= next;
    notnext_set &= now;
    notprop_set &= both;
    propnext_set &= next;
    notacc_set &= both;
  }

  void
  tgba_bdd_encoding::add_proposition(const bdd& var)
  {
    notnow_set &= var;
    notnext_set &= var;
    prop_set &= var;
    propnext_set &= var;
    notacc_set &= var;
  }

  void
  tgba_bdd_encoding::add_acceptance_var(const bdd& var)
  {
    notnow_set &= var;
    notnext_set &= var;
    notprop_set &= var;
    acc_set &= var;
    // negacc_set gathers negated literals, so it is the conjunction of all conditions being false.
    negacc_set &= !var;
  }

  bdd
  tgba_bdd_encoding::keep_accepting_states(bdd s, const bdd& m,
                                           const bdd& j) const
  {
    bdd a = m & relation & acceptance;
    if (s == bddfalse)
      return bddfalse;
    for (;;)
      {
        // The states of s with a transition accepting for m into s.
        bdd into_s = bdd_replace(s, dict->now_into_next_pair) & a;
        // Quantifying out the propositions and Next variables of the accepting transitions into s
        // leaves their sources, which are then restricted to s.
        bdd sources = bdd_exist(bdd_exist(into_s, prop_set), next_set) & s;
        bdd t = bdd_exist(sources, acc_set);
        // Then every state of s that reaches one of them inside s.
        for (;;)
          {
            bdd next_t = bdd_replace(t, dict->now_into_next_pair);
            // This backward step adds the states of s with a letter-free transition into t,
            // repeated until t stops growing.
            bdd more = t | (s & bdd_exist(j & next_t, next_set));
            if (more == t)
              break;
            t = more;
          }
        // s only shrinks: the search repeats on t until a round keeps every state, which makes the
        // result the largest such subset.
        if (t == s)
          return s;
        s = t;
      }
  }

  void
  tgba_bdd_encoding::prune_unaccepting_sccs(const bdd& init)
  {
    bdd j = bdd_exist(relation, prop_set);
    // These are the states reached in one step from init, renamed back to Now so that they can
    // seed the forward search.
    bdd step = bdd_exist(bdd_exist(init & relation, now_set), prop_set);
    bdd r = bdd_replace(step, dict->next_into_now_pair);
    for (;;)
      {
        bdd next = bdd_exist(r & j, now_set);
        bdd more = r | bdd_replace(next, dict->next_into_now_pair);
        if (more == r)
          break;
        r = more;
      }
    // With no acceptance conditions, every reachable state is kept.
    if (r != bddfalse && all_acceptance != bddfalse)
      for (;;)
        {
          bdd before = r;
          bdd left = all_acceptance;
          while (left != bddfalse)
            {
              // Each pass takes one minterm out of left, so the inner loop visits each condition
              // once.
              bdd m = bdd_satone(left);
              left &= !m;
              r = keep_accepting_states(r, m, j);
            }
          // Shrinking r for one condition can remove the targets another condition relied on, so
          // rounds repeat until r holds still.
          if (r == before)
            break;
        }
    // Only destinations are restricted here; a transition from an unreached source into r stays.
    relation &= bdd_replace(r, dict->now_into_next_pair);
  }
}
