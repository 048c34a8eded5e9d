#pragma once

#include "tgba/state.hh"
#include "tgbaalgos/heldstates.hh"

#include <cassert>
#include <cstddef>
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

    using map_type = std::unordered_map<const state*, Entry,
                                        state_hash_functor,
                                        state_equal_functor>;

    // The states held, for the searches' own checks.
    const map_type& states() const { return h_; }

    // s becomes the heap's with entry e, unless the heap holds it already
    // (then the map's entry stays and s stays the caller's).  The searches
    // check the outcome with their own invariants.
    std::pair<typename map_type::iterator, bool>
    insert(const state* s, Entry e)
    {
      return h_.emplace(s, std::move(e));
    }

    // s leaves the heap without being given back: the caller has handed
    // it to another owner.  How many states left (0 or 1).
    std::size_t disown(const state* s) { return h_.erase(s); }

    bool has_been_visited(const state* s) const { return h_.count(s) > 0; }
    unsigned size() const { return h_.size(); }

  private:
    map_type h_;
  };

  // The states of a nested search that paints the states of its blue
  // stack cyan: the cyan ones, each with its CyanEntry, apart from the
  // others, each with its BlueEntry.  A state is in one map at a time, and
  // the heap owns it there.
  template <class BlueEntry, class CyanEntry>
  class explicit_cyan_blue_heap
  {
  public:
    static constexpr int has_state_count = 1;

    using blue_map = typename explicit_ndfs_heap<BlueEntry>::map_type;
    using cyan_map = typename explicit_ndfs_heap<CyanEntry>::map_type;

    // Where one state stands: white (not visited), cyan or blue, with its
    // entry.  Entries stay in place while the maps grow, so a handle stays
    // good as long as its state keeps its colour.
    class entry_ref
    {
    public:
      bool is_white() const { return !cyan_ && !blue_; }
      bool is_cyan() const { return cyan_ != nullptr; }

      CyanEntry&
      cyan_entry() const
      {
        assert(cyan_);
        return *cyan_;
      }

      BlueEntry&
      blue_entry() const
      {
        assert(blue_);
        return *blue_;
      }

      // What a move from cyan to blue did, for the searches' own checks:
      // the blue map's insertion and how many cyan states left (0 or 1).
      struct blue_move
      {
        std::pair<typename blue_map::iterator, bool> p;
        std::size_t i;
      };

      // The cyan state leaves the cyan map for the blue one with entry e;
      // the handle follows it.  Should the blue map hold the state already,
      // its entry stays and the cyan map keeps the state.
      blue_move
      paint_blue(BlueEntry e)
      {
        assert(cyan_);
        // Into the blue map before out of the cyan one: should the insertion
        // throw, the cyan map still owns the state.
        blue_move m{heap_->blue_.insert(s_, std::move(e)), 0};
        blue_ = &m.p.first->second;
        cyan_ = nullptr;
        if (m.p.second)
          m.i = heap_->cyan_.disown(s_);
        return m;
      }

    private:
      friend class explicit_cyan_blue_heap;

      entry_ref(explicit_cyan_blue_heap& heap, const state* s,
                CyanEntry* cyan, BlueEntry* blue)
        : heap_(&heap), s_(s), cyan_(cyan), blue_(blue)
      {
      }

      explicit_cyan_blue_heap* heap_;
      const state* s_;
      CyanEntry* cyan_;
      BlueEntry* blue_;
    };

    explicit_cyan_blue_heap() = default;
    explicit_cyan_blue_heap(const explicit_cyan_blue_heap&) = delete;
    explicit_cyan_blue_heap& operator=(const explicit_cyan_blue_heap&) =
      delete;

    // Where s stands.  s becomes the heap's own copy when the heap holds
    // it.
    entry_ref
    find(const state*& s)
    {
      if (CyanEntry* c = cyan_.entry_of(s))
        return entry_ref(*this, s, c, nullptr);
      BlueEntry* b = blue_.entry_of(s);
      return entry_ref(*this, s, nullptr, b);
    }

    // s becomes the heap's, cyan with entry e, unless the cyan map holds
    // it already.  The searches check first that s is new.
    void
    insert_cyan(const state* s, CyanEntry e)
    {
      cyan_.insert(s, std::move(e));
    }

    // The states held, for the searches' own checks.
    const blue_map& blue_states() const { return blue_.states(); }
    const cyan_map& cyan_states() const { return cyan_.states(); }

    bool
    has_been_visited(const state* s) const
    {
      return cyan_.has_been_visited(s) || blue_.has_been_visited(s);
    }

    unsigned size() const { return blue_.size() + cyan_.size(); }

  private:
    explicit_ndfs_heap<BlueEntry> blue_;
    explicit_ndfs_heap<CyanEntry> cyan_;
  };
}
