#pragma once

// Keys of the checks' state maps that may be product states kept packed
// (see fast_product_state::pack()).  A packed key is one word, so that a
// map keeps it where it would keep a state's address: the address of the
// left component with the lowest bit set, which no state's address has
// (states are aligned as pointers are), and the id of the right component
// in the top bits, which no address in user space uses.  A state whose
// left address or right id does not fit stays whole.  The key is only
// ever compared, hashed and turned back into the left component.

#include "fasttgba/fasttgba_product.hh"
#include "fasttgba/fasttgba_state.hh"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <typeinfo>

namespace vesk
{
  static_assert(sizeof(std::uintptr_t) == 8,
                "packed keys need 64-bit addresses");

  inline constexpr int packed_id_shift = 48;
  inline constexpr int packed_id_limit = 1 << 15;

  // Whether p can be kept as a packed key.
  inline bool
  fits_packed_key(const fast_product_state::packed_form& p)
  {
    auto bits = reinterpret_cast<std::uintptr_t>(p.left);
    return (bits >> packed_id_shift) == 0 && p.right_id >= 0
      && p.right_id < packed_id_limit;
  }

  inline const fasttgba_state*
  packed_key(const fast_product_state::packed_form& p)
  {
    assert(fits_packed_key(p));
    auto bits = reinterpret_cast<std::uintptr_t>(p.left);
    assert((bits & 1) == 0);
    bits |= 1 | static_cast<std::uintptr_t>(p.right_id) << packed_id_shift;
    return reinterpret_cast<const fasttgba_state*>(bits);
  }

  inline bool
  is_packed_key(const fasttgba_state* key)
  {
    return reinterpret_cast<std::uintptr_t>(key) & 1;
  }

  // The packed form of a packed key.
  inline fast_product_state::packed_form
  unpacked(const fasttgba_state* key)
  {
    assert(is_packed_key(key));
    auto bits = reinterpret_cast<std::uintptr_t>(key);
    constexpr std::uintptr_t address = (std::uintptr_t(1) << packed_id_shift)
      - 2;
    return {reinterpret_cast<const fasttgba_state*>(bits & address),
            static_cast<int>(bits >> packed_id_shift)};
  }

  // s as a product state, null when it is of another class.
  inline const fast_product_state*
  exact_product(const fasttgba_state* s)
  {
    if (typeid(*s) != typeid(fast_product_state))
      return nullptr;
    return static_cast<const fast_product_state*>(s);
  }

  // Packs s when it is a product state that the caller alone holds and
  // that fits in a key (see fast_product_state::pack()); null otherwise,
  // s being then unchanged.
  inline const fasttgba_state*
  pack_into_key(const fasttgba_state* s)
  {
    const fast_product_state* p = exact_product(s);
    if (!p)
      return nullptr;
    auto packed = p->pack(fits_packed_key);
    return packed ? packed_key(*packed) : nullptr;
  }

  // Whether the state s is the one kept under key.
  inline bool
  same_as_key(const fasttgba_state* s, const fasttgba_state* key)
  {
    if (!is_packed_key(key))
      return key == s || fasttgba_state_ptr_equal()(s, key);
    const fast_product_state* p = exact_product(s);
    return p && p->equals(unpacked(key));
  }

  // The hash of the state kept under key.
  inline std::size_t
  key_hash(const fasttgba_state* key)
  {
    if (is_packed_key(key))
      return fast_product_state::packed_hash(unpacked(key));
    return key->hash_value();
  }

  // Gives back the reference that a map holds through key.
  inline void
  release_key(const fasttgba_state* key)
  {
    if (is_packed_key(key))
      unpacked(key).left->release_reference();
    else
      key->release_reference();
  }

  // The slots' test of a map whose keys may be packed.
  struct same_key
  {
    template <typename Slot>
    bool
    operator()(const fasttgba_state* s, const Slot& e) const
    {
      return same_as_key(s, e.first);
    }
  };
}
