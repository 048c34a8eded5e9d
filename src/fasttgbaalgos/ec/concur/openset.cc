/*
 * Adapts open_set to states: state key traits, a first table of scale 12, and a count of new
 * states.
 */
#include "fasttgbaalgos/ec/concur/openset.hh"

#include "fasttgbaalgos/ec/concur/uf.hh"

namespace vesk
{
  openset::openset(int thread_count)
    : os_(open_set_create(&state_key_traits, 12, thread_count)),
      thread_count_(thread_count), inserted_(0)
  {
  }

  openset::~openset()
  {
    // The verbose dump only happens when something was inserted.
    open_set_destroy(os_, inserted_.load() != 0);
  }

  bool
  openset::push(const fasttgba_state* s)
  {
    if (!open_set_push(os_, s))
      return false;
    // Only pushes of new states are counted.
    inserted_.fetch_add(1);
    return true;
  }

  const fasttgba_state*
  openset::pop(int thread)
  {
    return static_cast<const fasttgba_state*>(open_set_pop(os_, thread));
  }
}
