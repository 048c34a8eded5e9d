/*
 * Enumerates the transitions of a BDD-encoded state. Each step picks one destination valuation of
 * the Next variables among the remaining pairs and restricts the pairs to it. When acceptance
 * variables apply, it narrows them further to the letters of one acceptance set. The pairs of one
 * step are subtracted at the next step, so no pair is reported twice.
 */
#include "tgba/succiterconcrete.hh"

#include "tgba/bdddict.hh"
#include "tgba/statebdd.hh"

#include <cassert>

namespace vesk
{
  tgba_succ_iterator_concrete::tgba_succ_iterator_concrete(
    const tgba_bdd_encoding& data, const bdd& successors)
    : data_(data), successors_(successors), remaining_(successors),
      current_(bddfalse), current_dest_(bddfalse), current_acc_(bddfalse)
  {
  }

  void
  tgba_succ_iterator_concrete::to_first()
  {
    // Restarts from the full BDD; current_ is cleared so that the first to_next subtracts nothing.
    remaining_ = successors_;
    current_ = bddfalse;
    if (!done())
      to_next();
  }

  bool
  tgba_succ_iterator_concrete::done() const
  {
    return remaining_ == bddfalse;
  }

  void
  tgba_succ_iterator_concrete::split_by_acceptance(const bdd& dest)
  {
    bdd a = bdd_exist(data_.acceptance & current_, data_.nownext_set);
    // A whole letter, following the package's first path through a: all
    // its extensions share one acceptance set.  A partial letter could be
    // extended by letters of different sets, none equal to their
    // intersection.
    bdd c = bdd_exist(bdd_satoneset(a, data_.prop_set, bddfalse),
                      data_.acc_set);
    current_acc_ = bdd_forall(bdd_restrict(a, c), data_.prop_set);
    assert(current_acc_ != bddfalse);
    // Letters that also carry another acceptance set are removed, and the loop keeps only the
    // letters carrying each minterm of current_acc_.
    bdd other_sets = bdd_exist(a & !current_acc_, data_.acc_set);
    bdd v = a & !other_sets;
    bdd letters = bddtrue;
    bdd left = current_acc_;
    while (left != bddfalse)
      {
        bdd m = bdd_satone(left);
        left &= !m;
        letters &= bdd_exist(v & m, data_.acc_set);
      }
    current_ = letters & dest;
  }

  void
  tgba_succ_iterator_concrete::to_next()
  {
    assert(!done());
    for (;;)
      {
        // Drops the pairs of the last step, including those of a skipped destination, so each pass
        // shrinks remaining_.
        remaining_ &= !current_;
        if (remaining_ == bddfalse)
          return;
        // One satisfying path over the Next variables; quantifying the other variables leaves the
        // cube of that single destination.
        bdd t = bdd_satoneset(remaining_, data_.next_set, bddfalse);
        bdd dest = bdd_exist(t, data_.notnext_set);
        current_ = remaining_ & dest;
        if ((data_.acceptance & current_) == bddfalse)
          current_acc_ = bddfalse;
        else
          split_by_acceptance(dest);
        assert(current_ != bddfalse);
        assert(dest == bdd_exist(current_, data_.notnext_set));
        // Renames Next into Now to build the destination; one whose Now form meets nothing of
        // data_.relation is skipped.
        current_dest_ = bdd_replace(dest, data_.dict->next_into_now_pair);
        if ((current_dest_ & data_.relation) != bddfalse)
          return;
      }
  }

  state*
  tgba_succ_iterator_concrete::destination() const
  {
    assert(!done());
    return new state_bdd(current_dest_);
  }

  bdd
  tgba_succ_iterator_concrete::transition_condition() const
  {
    assert(!done());
    return bdd_exist(current_, data_.notprop_set);
  }

  bdd
  tgba_succ_iterator_concrete::transition_acceptance() const
  {
    assert(!done());
    return current_acc_;
  }
}
