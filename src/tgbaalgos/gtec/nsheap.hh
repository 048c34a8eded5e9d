#pragma once

#include "tgba/state.hh"

#include <unordered_map>
#include <utility>

namespace vesk
{
  class tgba;

  // Walks the states of a heap with their numbers.  Call first() before
  // anything else.
  class numbered_state_heap_const_iterator
  {
  public:
    virtual ~numbered_state_heap_const_iterator() = default;

    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool done() const = 0;
    virtual const state* get_state() const = 0;
    virtual int get_index() const = 0;
  };

  // The states visited by a search, each with its number (-1 for a dead
  // state).  The heap owns the states it holds and gives them back when
  // destroyed.
  class numbered_state_heap
  {
  public:
    using state_index = std::pair<const state*, int>;
    using state_index_p = std::pair<const state*, int*>;

    virtual ~numbered_state_heap() = default;

    // The held state equal to s with its number, or (null, 0); when an
    // equal state is held under another object, s is given back.
    virtual state_index find(const state* s) const = 0;
    // The same with a pointer through which the number can be changed.
    virtual state_index_p find(const state* s) = 0;
    virtual state_index index(const state* s) const = 0;
    virtual state_index_p index(const state* s) = 0;

    // The heap takes s over.
    virtual void insert(const state* s, int number) = 0;
    virtual int size() const = 0;
    // A new iterator owned by the caller.
    virtual numbered_state_heap_const_iterator* iterator() const = 0;
  };

  class numbered_state_heap_hash_map : public numbered_state_heap
  {
  public:
    using hash_type = std::unordered_map<const state*, int,
                                         state_hash_functor,
                                         state_equal_functor>;

    numbered_state_heap_hash_map() = default;
    numbered_state_heap_hash_map(const numbered_state_heap_hash_map&) = delete;
    numbered_state_heap_hash_map&
    operator=(const numbered_state_heap_hash_map&) = delete;
    ~numbered_state_heap_hash_map() override;

    state_index find(const state* s) const override;
    state_index_p find(const state* s) override;
    state_index index(const state* s) const override;
    state_index_p index(const state* s) override;

    // When an equal state is held, only its number changes and s, if it is
    // another object, is given back.
    void insert(const state* s, int number) override;
    int size() const override;
    numbered_state_heap_const_iterator* iterator() const override;

  protected:
    // Numbers live in the map's nodes, which never move: the pointers that
    // find hands out stay valid as the map grows.
    hash_type h;
  };

  // Makes the heap of each check.
  class numbered_state_heap_factory
  {
  public:
    virtual ~numbered_state_heap_factory() = default;
    // A new empty heap owned by the caller.
    virtual numbered_state_heap* create_heap(const tgba* a) const = 0;
  };

  class numbered_state_heap_hash_map_factory
    : public numbered_state_heap_factory
  {
  public:
    numbered_state_heap_hash_map* create_heap(const tgba* a) const override;
    // The process-wide factory.
    static const numbered_state_heap_hash_map_factory* shared_instance();
  };
}
