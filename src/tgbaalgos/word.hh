#pragma once

#include <bdd.h>

#include <iosfwd>
#include <list>

namespace vesk
{
  class bdd_dict;
  struct tgba_run;

  // The word read along an accepting run: a prefix of letters read once,
  // then a cycle of letters repeated forever.  A letter is a transition
  // condition, a set of valuations.
  class word
  {
  public:
    explicit word(const tgba_run& run);

    // Rewrites the lasso into a shorter or equal one whose letters are
    // single valuations and which denotes only words of the original.
    void compact();

    // "l1; l2; cycle{c1; c2}", each letter written as a formula over
    // dict; the cycle must not be empty.
    std::ostream& write(std::ostream& os, const bdd_dict* dict) const;

    std::list<bdd> prefix;
    std::list<bdd> cycle;
  };
}
