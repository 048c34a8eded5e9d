#pragma once

// Keys of the checks' state maps that may be product states kept packed
// (see fast_product_state::pack()): a map that keeps a state packed stores
// its left component with the lowest bit set, which no state's address has
// (states are aligned as pointers are), and the id of its right component
// in its value.  The key is only ever turned back into the component.

#include "fasttgba/fasttgba_product.hh"
#include "fasttgba/fasttgba_state.hh"

#include <cassert>
#include <cstdint>
#include <typeinfo>

namespace vesk
{
  inline const fasttgba_state*
  packed_key(const fasttgba_state* left)
  {
    auto bits = reinterpret_cast<std::uintptr_t>(left);
    assert((bits & 1) == 0);
    return reinterpret_cast<const fasttgba_state*>(bits | 1);
  }

  // The left component of a packed key, null for a state.
  inline const fasttgba_state*
  packed_left(const fasttgba_state* key)
  {
    auto bits = reinterpret_cast<std::uintptr_t>(key);
    if (!(bits & 1))
      return nullptr;
    return reinterpret_cast<const fasttgba_state*>(bits & ~std::uintptr_t(1));
  }

  // s as a product state, null when it is of another class.
  inline const fast_product_state*
  exact_product(const fasttgba_state* s)
  {
    if (typeid(*s) != typeid(fast_product_state))
      return nullptr;
    return static_cast<const fast_product_state*>(s);
  }

  // Whether the state s is the one kept under key, where right_id is the
  // id of the right component when key is packed.
  inline bool
  same_as_key(const fasttgba_state* s, const fasttgba_state* key, int right_id)
  {
    const fasttgba_state* left = packed_left(key);
    if (!left)
      return key == s || fasttgba_state_ptr_equal()(s, key);
    const fast_product_state* p = exact_product(s);
    return p && p->equals({left, right_id});
  }

  // Gives back the reference that a map holds through key.
  inline void
  release_key(const fasttgba_state* key)
  {
    if (const fasttgba_state* left = packed_left(key))
      left->release_reference();
    else
      key->release_reference();
  }
}
