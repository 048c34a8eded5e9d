/*
 * Compares, hashes and copies BDD-encoded states by the identifier of their canonical BDD node.
 */
#include "tgba/statebdd.hh"

#include <cassert>

namespace vesk
{
  int
  state_bdd::compare(const state* other) const
  {
    const state_bdd* o = dynamic_cast<const state_bdd*>(other);
    assert(o);
    return o->bdd_.id() - bdd_.id();
  }

  std::size_t
  state_bdd::hash_value() const
  {
    return bdd_.id();
  }

  state*
  state_bdd::duplicate() const
  {
    return new state_bdd(bdd_);
  }
}
