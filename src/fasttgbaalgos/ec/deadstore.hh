#pragma once

#include "fasttgba/fasttgba_state.hh"
#include "fasttgbaalgos/ec/packed_state.hh"
#include "fasttgbaalgos/ec/state_map.hh"

#include <cstddef>

namespace vesk
{
  // The states whose component is closed.  The store owns one reference on
  // each state it holds and gives them back when it is destroyed; nothing
  // is ever removed.
  //
  // With packing, a product state that the store alone holds is kept
  // packed (its left component and the id of its explicit right one, see
  // fast_product_state::pack()): its record goes back to the product's
  // pool, so a search that closes nearly every state it enters keeps
  // 48 bytes less per state, and comparing with a dead state no longer
  // reads its record.  Only searches that keep no other pointer to a
  // state they add may ask for it.
  class deadstore
  {
  public:
    explicit deadstore(bool packing = false) : packing_(packing) {}
    deadstore(const deadstore&) = delete;
    deadstore& operator=(const deadstore&) = delete;
    virtual ~deadstore();

    // Takes over the caller's reference; the state must not be there yet.
    // With packing, the caller must not use the state afterwards: a packed
    // state's record is gone.  The state may also come as a packed key
    // (see packed_state.hh) from a map that kept it packed already.
    void add(const fasttgba_state* state);
    bool contains(const fasttgba_state* state) const;
    // Takes over every key of m, a map of states none of which is here
    // (each with the reference m holds), and empties m.  The larger of the
    // two keeps its slots and the keys of the other move in: a search that
    // closes the whole of its open states at once moves none of them.
    void take_all(fast_state_hash_map<int, same_key>& m);
    // Makes room for n states in all.
    void reserve(std::size_t n) { store_.reserve(n); }
    std::size_t size() const { return store_.size(); }

  private:
    // Keys are states or packed product states; values are unused, and
    // the slots are those of a search's map of open states, which
    // take_all() adopts.
    fast_state_hash_map<int, same_key> store_;
    bool packing_;
  };
}
