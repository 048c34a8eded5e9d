#pragma once

#include "tgba/succiter.hh"
#include "tgba/tgbabddcoredata.hh"

#include <bdd.h>

namespace vesk
{
  // The transitions of a BDD-encoded state, taken apart one destination
  // at a time and, for one destination, one acceptance set at a time, in
  // the order of the package's satisfying assignments.  Destinations
  // without successor are skipped.  The automaton must outlive the
  // iterator.
  class tgba_succ_iterator_concrete final : public tgba_succ_iterator
  {
  public:
    tgba_succ_iterator_concrete(const tgba_bdd_encoding& data,
                                const bdd& successors);

    void to_first() override;
    void to_next() override;
    bool done() const override;
    state* destination() const override;
    bdd transition_condition() const override;
    bdd transition_acceptance() const override;

  private:
    // The pairs (letter, minterm) of the transitions to dest, split by
    // acceptance set: current_ becomes the letters whose set is exactly
    // current_acc_.
    void split_by_acceptance(const bdd& dest);

    const tgba_bdd_encoding& data_;
    bdd successors_;
    bdd remaining_;
    bdd current_;
    bdd current_dest_;
    bdd current_acc_;
  };
}
