#pragma once

#include <bdd.h>

#include <cstddef>
#include <list>

namespace vesk
{
  class state;

  // The strongly connected components still open on a depth-first
  // search, top first.
  class scc_stack
  {
  public:
    struct connected_component
    {
      explicit connected_component(int index = -1);

      // The number of the component's root, its first state discovered.
      int index;
      // The acceptance conditions met on transitions inside it.
      bdd condition;
      // Its states already fully explored (held by the heap, not by the
      // list), so that it can be marked dead without another search.
      std::list<const state*> rem;
    };

    void push(int index);
    void pop();
    connected_component& top();
    const connected_component& top() const;
    std::list<const state*>& rem();
    std::size_t size() const;
    bool empty() const;
    // Empties every rem list; returns how many entries they held.
    unsigned clear_rem();

    std::list<connected_component> s;
  };
}
