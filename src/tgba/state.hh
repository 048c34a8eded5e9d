#pragma once

#include <cassert>
#include <cstddef>

namespace vesk
{
  // A state of an automaton.  Whoever obtains a state from an automaton
  // (initial state, destination, duplicate, projection) gives it back
  // exactly once through release(); automata that keep their states in
  // tables of their own make duplicate() return the state itself and
  // release() do nothing.
  class state
  {
  public:
    // 0 when both denote the same state of the same automaton, otherwise
    // a total order.  Only states of one automaton are compared.
    virtual int compare(const state* other) const = 0;
    // Equal states (compare 0) hash alike.
    virtual std::size_t hash_value() const = 0;
    // A state equal to this one, owned by the caller.
    virtual state* duplicate() const = 0;
    // Gives the state back; by default it is deleted.
    virtual void
    release() const
    {
      delete this;
    }

  protected:
    state() = default;
    state(const state&) = default;
    state& operator=(const state&) = default;
    virtual ~state() = default;
  };

  struct state_less_functor
  {
    bool
    operator()(const state* left, const state* right) const
    {
      assert(left);
      return left->compare(right) < 0;
    }
  };

  struct state_equal_functor
  {
    bool
    operator()(const state* left, const state* right) const
    {
      assert(left);
      return left->compare(right) == 0;
    }
  };

  struct state_hash_functor
  {
    std::size_t
    operator()(const state* that) const
    {
      assert(that);
      return that->hash_value();
    }
  };
}
