/*
 * Implements the simple instance and its factory. The instance's strong part is its one automaton,
 * and its weak and terminal parts must not be asked for.
 */
#include "fasttgbaalgos/ec/ec.hh"

#include <cassert>

namespace vesk
{
  const fasttgba*
  simple_instance::strong_part() const
  {
    return a_;
  }

  const fasttgba*
  simple_instance::weak_part() const
  {
    assert(false);
    return nullptr;
  }

  const fasttgba*
  simple_instance::terminal_part() const
  {
    assert(false);
    return nullptr;
  }

  instance_automaton*
  simple_instance_factory::make_instance()
  {
    return new simple_instance(a_);
  }
}
