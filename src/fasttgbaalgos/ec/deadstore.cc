/*
 * Keeps the closed states of a search in one hash map keyed by state. When packing is on, each
 * plain product state is replaced by a packed key as it is added or adopted. The destructor gives
 * back the reference of every key.
 */
#include "fasttgbaalgos/ec/deadstore.hh"

#include "fasttgbaalgos/ec/packed_state.hh"

#include <cassert>
#include <cstdint>

namespace vesk
{
  deadstore::~deadstore()
  {
    for (auto& e : store_)
      release_key(e.first);
  }

  void
  deadstore::add(const fasttgba_state* state)
  {
    if (is_packed_key(state))
      {
        // A packed key comes from a map that packed it already: its slot tag is taken from its key
        // hash, and the duplicate assertion is skipped.
        store_.insert_as(store_.tag_of_hash(key_hash(state)), state, 0);
        return;
      }
    assert(!contains(state));
    std::uint32_t tag = store_.tag_of(state);
    if (packing_)
      if (const fasttgba_state* key = pack_into_key(state))
        {
          store_.insert_as(tag, key, 0);
          return;
        }
    store_.insert_as(tag, state, 0);
  }

  void
  deadstore::take_all(fast_state_hash_map<int, same_key>& m)
  {
    // Only the smaller side moves. With fewer keys in m, they are added one by one. Otherwise the
    // store's keys go into m, and m's slots become the store.
    if (m.size() < store_.size())
      {
        for (auto& e : m)
          add(e.first);
        m.clear();
        return;
      }
    m.reserve(m.size() + store_.size());
    for (auto& e : store_)
      m.insert_as(e.tag, e.first, 0);
    store_.clear();
    store_.swap(m);
    if (packing_)
      for (auto& e : store_)
        if (!is_packed_key(e.first))
          if (const fasttgba_state* key = pack_into_key(e.first))
            e.first = key;
  }

  bool
  deadstore::contains(const fasttgba_state* state) const
  {
    return store_.contains(state);
  }
}
