#pragma once

#include <bdd.h>

#include <iosfwd>
#include <map>

namespace vesk
{
  // A multiset of acceptance conditions: how many times each condition
  // has been added and not yet removed.  A condition is known by the
  // number of its acceptance variable; the difference of two weights
  // gives back the conditions as a BDD set of minterms.
  //
  // add() and remove() enumerate the cubes of their set through a
  // process-wide pointer (the BDD package's enumeration callback takes no
  // argument of ours): they are not reentrant, one thread only.
  class weight
  {
  public:
    // neg_conds: the conjunction of the negations of every acceptance
    // variable of the automaton.
    explicit weight(const bdd& neg_conds);

    // Counts every condition of the set acc once more.
    weight& add(const bdd& acc);
    // Counts every condition of acc once less; each must be counted.
    weight& remove(const bdd& acc);
    // The conditions counted more often here than in w, which must count
    // no condition more often than this weight.
    bdd difference(const weight& w) const;

    friend std::ostream& operator<<(std::ostream& os, const weight& w);

  private:
    // The minterm of the condition whose variable is v.
    bdd condition_of(int v) const;

    std::map<int, int> m;
    bdd neg_conds;
  };
}
