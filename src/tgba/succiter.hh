#pragma once

#include <bdd.h>

namespace vesk
{
  class state;

  // Walks the transitions leaving one state.  A new iterator is not
  // positioned: call to_first(), then alternate done(), the accessors and
  // to_next().  The accessors may only be used while done() is false.
  class tgba_succ_iterator
  {
  public:
    virtual ~tgba_succ_iterator() = default;

    virtual void to_first() = 0;
    virtual void to_next() = 0;
    virtual bool done() const = 0;

    // The destination of the current transition, owned by the caller.
    virtual state* destination() const = 0;
    virtual bdd transition_condition() const = 0;
    virtual bdd transition_acceptance() const = 0;

  protected:
    tgba_succ_iterator() = default;
    tgba_succ_iterator(const tgba_succ_iterator&) = default;
    tgba_succ_iterator& operator=(const tgba_succ_iterator&) = default;
  };
}
