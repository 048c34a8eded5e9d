#pragma once

#include "tgba/tgba.hh"

namespace vesk
{
  // An automaton whose acceptance sits on states: the writers look for
  // this interface to mark accepting states.
  class sba : public tgba
  {
  public:
    virtual bool is_accepting_state(const state* s) const = 0;
  };
}
