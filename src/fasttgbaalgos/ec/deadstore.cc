#include "fasttgbaalgos/ec/deadstore.hh"

#include <cassert>

namespace vesk
{
  deadstore::~deadstore()
  {
    for (auto& e : store_)
      e.first->release_reference();
  }

  void
  deadstore::add(const fasttgba_state* state)
  {
    assert(!contains(state));
    store_.insert(state);
  }

  bool
  deadstore::contains(const fasttgba_state* state) const
  {
    return store_.contains(state);
  }
}
