#include "fasttgbaalgos/ec/deadstore.hh"

#include "fasttgbaalgos/ec/packed_state.hh"

#include <cassert>
#include <cstdint>

namespace vesk
{
  template <typename Slot>
  bool
  deadstore::same_dead::operator()(const fasttgba_state* s,
                                   const Slot& e) const
  {
    return same_as_key(s, e.first, e.second);
  }

  deadstore::~deadstore()
  {
    for (auto& e : store_)
      release_key(e.first);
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
