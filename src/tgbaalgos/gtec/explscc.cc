/*
 * Holds the states of a connected component in a hash set keyed by state equality, and supplies
 * one static factory that builds empty sets.
 */
#include "tgbaalgos/gtec/explscc.hh"

namespace vesk
{
  const state*
  connected_component_hash_set::has_state(const state* s) const
  {
    auto i = states.find(s);
    if (i == states.end())
      return nullptr;
    // When an equal state is held under another object, s is given back and the caller continues
    // with the held one.
    if (*i != s)
      s->release();
    return *i;
  }

  void
  connected_component_hash_set::insert(const state* s)
  {
    states.insert(s);
  }

  connected_component_hash_set*
  connected_component_hash_set_factory::build() const
  {
    return new connected_component_hash_set;
  }

  const connected_component_hash_set_factory*
  connected_component_hash_set_factory::shared_instance()
  {
    // Built on first call and shared by every caller.
    static const connected_component_hash_set_factory instance;
    return &instance;
  }
}
