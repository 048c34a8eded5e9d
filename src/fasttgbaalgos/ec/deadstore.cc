#include "fasttgbaalgos/ec/deadstore.hh"

#include <cassert>

namespace vesk
{
  deadstore::~deadstore()
  {
    for (const fasttgba_state* s : store_)
      s->release_reference();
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
    return store_.find(state) != store_.end();
  }
}
