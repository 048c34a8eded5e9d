/*
 * Implements the reference handling shared by all formula nodes and defines the serial counter,
 * which gives the first node made serial 1.
 */
#include "ltlast/formula.hh"

namespace vesk::ltl
{
  std::uint64_t serial_counter = 0;

  formula*
  formula::share() const
  {
    // Casting away const lets holders of const formulas take and give back references; only the
    // count changes, never the formula.
    formula* self = const_cast<formula*>(this);
    self->add_reference();
    return self;
  }

  void
  formula::release() const
  {
    formula* self = const_cast<formula*>(this);
    // The base drop_reference always returns false, so only classes that override it are ever
    // deleted here.
    if (self->drop_reference())
      delete self;
  }
}
