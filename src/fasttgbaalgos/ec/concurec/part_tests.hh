#pragma once

#include "fasttgba/fasttgba_state.hh"

namespace vesk
{
  // The tests by which the workers of the weak and terminal parts decide a
  // counterexample, read from what the converter stored in the explicit
  // right component of a product state.

  // s is a product state whose right component is an explicit state of a
  // terminal SCC.
  bool is_accepting_terminal_state(const fasttgba_state* s);

  // s and d are product states whose right components are explicit states
  // of the same SCC, an accepting one.
  bool is_accepting_closing_edge(const fasttgba_state* s,
                                 const fasttgba_state* d);
}
