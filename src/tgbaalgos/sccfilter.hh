#pragma once

#include <bdd.h>

namespace vesk
{
  class scc_decomposition;
  class tgba;

  // A copy of aut without the states from which no accepting SCC can be
  // reached, and with as few acceptance conditions as the most demanding
  // accepting SCC needs: inside each accepting SCC, a condition implied by
  // another is dropped, and the t-th condition kept by an SCC (in variable
  // order) becomes output condition t, which is the input's t-th
  // condition.  With inner_acceptance_only, only transitions inside an
  // accepting SCC keep acceptance; otherwise transitions entering one do
  // too.  When susp is a cube other than bddtrue, the variables of the cube
  // ignored leave every condition and those of susp stay only on
  // transitions into accepting SCCs (all of them with keep_susp_on_entry,
  // else only those inside one SCC); with susp bddtrue, conditions are
  // copied whole and ignored has no effect either.
  //
  // Explicit inputs with formula or string labels keep their labels (susp
  // and ignored do not apply to string labels); every other input is
  // labelled by depth-first numbers.  sm is a computed decomposition of
  // aut, which stays the caller's, or null.  The caller owns the copy.
  tgba* prune_sccs(const tgba* aut, bool inner_acceptance_only = false,
                   const scc_decomposition* sm = nullptr, bdd susp = bddtrue,
                   bool keep_susp_on_entry = false, bdd ignored = bddtrue);

  // The same pruning of states, with everything else copied unchanged.
  tgba* prune_sccs_states_only(const tgba* aut,
                               const scc_decomposition* sm = nullptr);
}
