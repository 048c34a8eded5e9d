#include "fasttgbaalgos/ec/deadstore.hh"

#include "fasttgba/fasttgba_product.hh"

#include <cassert>
#include <cstdint>
#include <typeinfo>

namespace vesk
{
  namespace
  {
    // A packed state's left component with the lowest bit set, which no
    // state's address has (states are aligned as pointers are).  It is
    // only ever turned back into the component's address.
    const fasttgba_state*
    packed_key(const fasttgba_state* left)
    {
      auto bits = reinterpret_cast<std::uintptr_t>(left);
      assert((bits & 1) == 0);
      return reinterpret_cast<const fasttgba_state*>(bits | 1);
    }

    // The left component of a packed key, null for a state.
    const fasttgba_state*
    packed_left(const fasttgba_state* key)
    {
      auto bits = reinterpret_cast<std::uintptr_t>(key);
      if (!(bits & 1))
        return nullptr;
      return reinterpret_cast<const fasttgba_state*>(bits & ~std::uintptr_t(1));
    }

    // s as a product state, null when it is of another class.
    const fast_product_state*
    exact_product(const fasttgba_state* s)
    {
      if (typeid(*s) != typeid(fast_product_state))
        return nullptr;
      return static_cast<const fast_product_state*>(s);
    }
  }

  template <typename Slot>
  bool
  deadstore::same_dead::operator()(const fasttgba_state* s,
                                   const Slot& e) const
  {
    const fasttgba_state* left = packed_left(e.first);
    if (!left)
      return same_state()(s, e);
    const fast_product_state* p = exact_product(s);
    return p && p->equals({left, e.second});
  }

  deadstore::~deadstore()
  {
    for (auto& e : store_)
      if (const fasttgba_state* left = packed_left(e.first))
        left->release_reference();
      else
        e.first->release_reference();
  }

  void
  deadstore::add(const fasttgba_state* state)
  {
    assert(!contains(state));
    std::uint32_t tag = store_.tag_of(state);
    if (const fast_product_state* p = packing_ ? exact_product(state) : nullptr)
      if (auto packed = p->pack())
        {
          store_.insert_as(tag, packed_key(packed->left), packed->right_id);
          return;
        }
    store_.insert_as(tag, state, 0);
  }

  bool
  deadstore::contains(const fasttgba_state* state) const
  {
    return store_.contains(state);
  }
}
