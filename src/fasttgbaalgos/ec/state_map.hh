#pragma once

#include "fasttgba/fasttgba_state.hh"
#include "fasttgbaalgos/ec/zeroed_array.hh"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>

namespace vesk
{
  // A hash map from fast states (hashed and compared through
  // fasttgba_state_ptr_hash and fasttgba_state_ptr_equal, since equal
  // product states may be distinct objects) to values, for the checks'
  // state maps and dead stores.
  //
  // Why not std::unordered_map: a check looks up every successor it meets,
  // and a node-based table pays a heap node per state, a bucket array
  // beside it and two or three dependent cache misses per lookup before it
  // even compares a state.  Here the slots sit in one array (open
  // addressing, linear probing, deletion by backward shift, so no
  // tombstones): a slot holds the state, its value and 32 bits of its
  // mixed hash, which both place it and spare almost every comparison of
  // unequal states.  Slots are 16 bytes for a set or a map to int.
  //
  // Iteration visits the slots in array order, not in insertion order; the
  // checks iterate only to give every state back.
  //
  // Same(s, e) says whether the state s is the key of the slot e, whose
  // tag matches s's; by default the key is a state, equal to s by
  // fasttgba_state_ptr_equal.  A map whose keys are other forms of states
  // (the dead stores' packed states) says how to compare them, and puts
  // them in with insert_as().
  struct same_state
  {
    template <typename Slot>
    bool
    operator()(const fasttgba_state* s, const Slot& e) const
    {
      return e.first == s || fasttgba_state_ptr_equal()(s, e.first);
    }
  };

  template <typename Value, typename Same = same_state>
  class fast_state_hash_map
  {
  public:
    struct slot
    {
      const fasttgba_state* first;
      [[no_unique_address]] Value second;
      std::uint32_t tag;
    };

    template <typename Slot>
    class basic_iterator
    {
    public:
      basic_iterator(Slot* s, Slot* end) : s_(s), end_(end) { skip(); }
      Slot& operator*() const { return *s_; }
      Slot* operator->() const { return s_; }
      basic_iterator&
      operator++()
      {
        ++s_;
        skip();
        return *this;
      }
      bool operator==(const basic_iterator& o) const { return s_ == o.s_; }
      bool operator!=(const basic_iterator& o) const { return s_ != o.s_; }

    private:
      friend class fast_state_hash_map;
      void
      skip()
      {
        while (s_ != end_ && !s_->first)
          ++s_;
      }
      Slot* s_;
      Slot* end_;
    };
    using iterator = basic_iterator<slot>;
    using const_iterator = basic_iterator<const slot>;

    fast_state_hash_map() = default;
    fast_state_hash_map(const fast_state_hash_map&) = delete;
    fast_state_hash_map& operator=(const fast_state_hash_map&) = delete;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    void
    clear()
    {
      slots_ = {};
      mask_ = 0;
      size_ = 0;
    }

    void
    swap(fast_state_hash_map& other)
    {
      std::swap(slots_, other.slots_);
      std::swap(mask_, other.mask_);
      std::swap(size_, other.size_);
    }

    iterator begin() { return {slots_.get(), slots_end()}; }
    iterator end() { return {slots_end(), slots_end()}; }
    const_iterator begin() const { return {slots_.get(), slots_end()}; }
    const_iterator end() const { return {slots_end(), slots_end()}; }

    iterator
    find(const fasttgba_state* s)
    {
      slot* e = lookup(s, tag_of(s));
      return e ? iterator(e, slots_end()) : end();
    }
    const_iterator
    find(const fasttgba_state* s) const
    {
      const slot* e =
        const_cast<fast_state_hash_map*>(this)->lookup(s, tag_of(s));
      return e ? const_iterator(e, slots_end()) : end();
    }
    bool contains(const fasttgba_state* s) const { return find(s) != end(); }

    // Inserts s -> v unless an equal state is there already, which keeps
    // its value.
    std::pair<iterator, bool>
    emplace(const fasttgba_state* s, Value v)
    {
      std::uint32_t tag = tag_of(s);
      if (slot* e = lookup(s, tag))
        return {iterator(e, slots_end()), false};
      if ((size_ + 1) * 4 > capacity() * 3)
        grow();
      slot* e = place(s, v, tag);
      ++size_;
      return {iterator(e, slots_end()), true};
    }
    std::pair<iterator, bool>
    insert(const fasttgba_state* s)
    {
      return emplace(s, Value());
    }
    std::pair<iterator, bool>
    insert(const std::pair<const fasttgba_state*, Value>& kv)
    {
      return emplace(kv.first, kv.second);
    }

    // Inserts key -> v under tag, the tag of a state that is not in the
    // map (the caller knows) and of which key is a form.
    void
    insert_as(std::uint32_t tag, const fasttgba_state* key, Value v)
    {
      if ((size_ + 1) * 4 > capacity() * 3)
        grow();
      place(key, std::move(v), tag);
      ++size_;
    }

    // The high half of a multiplicative mix of the state's hash: its low
    // bits are the home slot, so the tag alone places a slot again when
    // the array grows, without asking the state for its hash.
    static std::uint32_t
    tag_of(const fasttgba_state* s)
    {
      return tag_of_hash(fasttgba_state_ptr_hash()(s));
    }
    static std::uint32_t
    tag_of_hash(std::uint64_t h)
    {
      return static_cast<std::uint32_t>((h * 0x9E3779B97F4A7C15ull) >> 32);
    }

    // The slot of key, put in under tag, where keys are compared as words:
    // the caller holds the very key that the map keeps.
    iterator
    find_key(std::uint32_t tag, const fasttgba_state* key)
    {
      slot* e = lookup_word(key, tag);
      return e ? iterator(e, slots_end()) : end();
    }
    void
    erase_key(std::uint32_t tag, const fasttgba_state* key)
    {
      slot* e = lookup_word(key, tag);
      assert(e);
      remove(e);
    }

    // Makes room for n states at once, as n insertions would but with one
    // move of the slots: a search that closes a component of a million
    // states moves them to its dead store in one go.
    void
    reserve(std::size_t n)
    {
      std::size_t capacity = this->capacity() ? this->capacity() : 16;
      while (n * 4 > capacity * 3)
        capacity *= 2;
      if (capacity > this->capacity())
        rehash(capacity);
    }

    // The value of s, inserted as Value() when s is missing.
    Value&
    operator[](const fasttgba_state* s)
    {
      return emplace(s, Value()).first->second;
    }

    std::size_t
    erase(const fasttgba_state* s)
    {
      slot* e = lookup(s, tag_of(s));
      if (!e)
        return 0;
      remove(e);
      return 1;
    }
    void erase(iterator i) { remove(i.s_); }

  private:
    std::size_t capacity() const { return slots_ ? mask_ + 1 : 0; }
    slot* slots_end() const { return slots_.get() + capacity(); }

    // The first slot of the probe run from tag's home that matches.
    template <typename Match>
    slot*
    probe(std::uint32_t tag, Match match)
    {
      if (!slots_)
        return nullptr;
      for (std::size_t i = tag & mask_;; i = (i + 1) & mask_)
        {
          slot& e = slots_[i];
          if (!e.first)
            return nullptr;
          if (match(e))
            return &e;
        }
    }

    slot*
    lookup(const fasttgba_state* s, std::uint32_t tag)
    {
      return probe(tag, [&](const slot& e) {
        return e.tag == tag && Same()(s, e);
      });
    }

    slot*
    lookup_word(const fasttgba_state* key, std::uint32_t tag)
    {
      return probe(tag, [&](const slot& e) { return e.first == key; });
    }

    // The first free slot from s's home; there is one.
    slot*
    place(const fasttgba_state* s, Value v, std::uint32_t tag)
    {
      std::size_t i = tag & mask_;
      while (slots_[i].first)
        i = (i + 1) & mask_;
      slots_[i] = {s, std::move(v), tag};
      return &slots_[i];
    }

    void
    grow()
    {
      rehash(capacity() ? 2 * capacity() : 16);
    }

    void
    rehash(std::size_t capacity)
    {
      std::size_t old_capacity = this->capacity();
      // Homes come from 32-bit tags.
      assert(capacity - 1 <= std::numeric_limits<std::uint32_t>::max());
      zeroed_array<slot> old = std::move(slots_);
      slots_ = zeroed_array<slot>(capacity);
      mask_ = capacity - 1;
      for (std::size_t i = 0; i < old_capacity; ++i)
        if (old[i].first)
          place(old[i].first, std::move(old[i].second), old[i].tag);
    }

    // Empties e and moves back the slots of its probe run that may sit
    // there, so that every slot stays reachable from its home.
    void
    remove(slot* e)
    {
      std::size_t hole = e - slots_.get();
      for (std::size_t j = (hole + 1) & mask_; slots_[j].first;
           j = (j + 1) & mask_)
        {
          std::size_t home = slots_[j].tag & mask_;
          // Distances from home, modulo the capacity: the slot at j may
          // fill the hole when the hole lies between its home and j.
          if (((j - home) & mask_) >= ((j - hole) & mask_))
            {
              slots_[hole] = std::move(slots_[j]);
              hole = j;
            }
        }
      slots_[hole].first = nullptr;
      --size_;
    }

    zeroed_array<slot> slots_;
    std::size_t mask_ = 0;
    std::size_t size_ = 0;
  };
}
