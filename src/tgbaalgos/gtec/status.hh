#pragma once

#include "tgbaalgos/gtec/nsheap.hh"
#include "tgbaalgos/gtec/sccstack.hh"

#include <iosfwd>

namespace vesk
{
  class tgba;

  // The data of one SCC-based search, shared by the check that owns it
  // and the result that reads it.
  class couvreur99_status
  {
  public:
    couvreur99_status(const tgba* aut, const numbered_state_heap_factory* f);
    couvreur99_status(const couvreur99_status&) = delete;
    couvreur99_status& operator=(const couvreur99_status&) = delete;
    ~couvreur99_status();

    int states() const;
    // The number of states visited and of components still open.
    void write_counts(std::ostream& os) const;

    const tgba* aut;
    scc_stack root;
    // Every visited state with its number, -1 once dead; owns them.
    numbered_state_heap* h;
    // A state of the accepting component, once one is found.
    const state* cycle_seed = nullptr;
  };
}
