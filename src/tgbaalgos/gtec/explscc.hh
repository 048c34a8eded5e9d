#pragma once

#include "tgba/state.hh"
#include "tgbaalgos/gtec/sccstack.hh"

#include <unordered_set>

namespace vesk
{
  // A component that also holds the set of its states.
  class explicit_connected_component : public scc_stack::connected_component
  {
  public:
    virtual ~explicit_connected_component() = default;

    // The equal state held, or null.  When one is held under another
    // object, s is given back.
    virtual const state* has_state(const state* s) const = 0;
    // Adds s unless an equal state is held.
    virtual void insert(const state* s) = 0;
  };

  // The states in a hash set, which does not own them.
  class connected_component_hash_set : public explicit_connected_component
  {
  public:
    const state* has_state(const state* s) const override;
    void insert(const state* s) override;

  protected:
    std::unordered_set<const state*, state_hash_functor,
                       state_equal_functor> states;
  };

  class explicit_connected_component_factory
  {
  public:
    virtual ~explicit_connected_component_factory() = default;
    // A new empty component owned by the caller.
    virtual explicit_connected_component* build() const = 0;
  };

  class connected_component_hash_set_factory
    : public explicit_connected_component_factory
  {
  public:
    connected_component_hash_set* build() const override;
    // The process-wide factory.
    static const connected_component_hash_set_factory* shared_instance();
  };
}
