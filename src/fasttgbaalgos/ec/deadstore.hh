#pragma once

#include "fasttgba/fasttgba_state.hh"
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
    // state's record is gone.
    void add(const fasttgba_state* state);
    bool contains(const fasttgba_state* state) const;
    // Makes room for n states in all.
    void reserve(std::size_t n) { store_.reserve(n); }
    std::size_t size() const { return store_.size(); }

  private:
    // Whether s is the state kept in slot e: a slot's key is a state, or
    // a packed product state, its left component with the lowest bit set
    // and the id of its right component as value.
    struct same_dead
    {
      template <typename Slot>
      bool operator()(const fasttgba_state* s, const Slot& e) const;
    };

    fast_state_hash_map<int, same_dead> store_;
    bool packing_;
  };
}
