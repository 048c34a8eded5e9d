#pragma once

#include "tgba/tgbabddcoredata.hh"

namespace vesk
{
  // The owner of an encoding.  A factory is also an owner in the
  // dictionary: the variables of its record are claimed under its address,
  // and an automaton built from it claims the same variables for itself.
  class tgba_bdd_factory
  {
  public:
    virtual ~tgba_bdd_factory() = default;
    virtual const tgba_bdd_encoding& encoding() const = 0;
  };
}
