#pragma once

#include "tgba/state.hh"
#include "tgbaalgos/heldstates.hh"

#include <cassert>
#include <unordered_map>
#include <utility>

namespace vesk
{
  // The states an exact nested search has visited, each with the search's
  // entry for it (its colour, what it accumulated).  The heap owns them.
  template <class Entry>
  class explicit_ndfs_heap
  {
  public:
    static constexpr int has_state_count = 1;

    explicit_ndfs_heap() = default;
    explicit_ndfs_heap(const explicit_ndfs_heap&) = delete;
    explicit_ndfs_heap& operator=(const explicit_ndfs_heap&) = delete;

    ~explicit_ndfs_heap() { release_states(h_); }

    // The entry of s, or null when s was never visited.  s becomes the
    // heap's own copy when the heap holds it.
    Entry*
    entry_of(const state*& s)
    {
      auto i = find_held(h_, s);
      return i == h_.end() ? nullptr : &i->second;
    }

    // s, not visited yet, becomes the heap's with entry e.
    void
    insert(const state* s, Entry e)
    {
      assert(h_.find(s) == h_.end());
      h_.emplace(s, std::move(e));
    }

    bool has_been_visited(const state* s) const { return h_.count(s) > 0; }
    unsigned size() const { return h_.size(); }

  private:
    std::unordered_map<const state*, Entry, state_hash_functor,
                       state_equal_functor>
      h_;
  };
}
