#pragma once

namespace vesk
{
  class tgba;
  class ap_dict;
  class acc_dict;
  class fasttgbaexplicit;

  // Converts an ordinary automaton into an explicit fast automaton, owned by
  // the caller.  Reachable states are numbered breadth first from 1 (the
  // initial state); each state records its SCC, whether that SCC is
  // accepting, and the strength STRONG_SCC or NON_ACCEPTING_SCC that
  // follows.  Each condition becomes a disjoint cover of cubes, one
  // transition per cube in the order bdd_satone finds them.
  //
  // Every atomic proposition of the dictionary is registered in aps (the
  // table keeps atomic propositions only) and every acceptance condition
  // the automaton holds in accs, named by its formula's debug text; the
  // tables may serve several conversions and both operands of a product.
  // Variables that are not atomic propositions (clock constraints, clock
  // resets, other formulas) are quantified out of each condition before the
  // cover, so a timed automaton becomes its untimed abstraction: every
  // clock guard is taken as satisfiable and every reset is dropped.
  fasttgbaexplicit* fasttgba_from_tgba(const tgba* a, ap_dict& aps,
                                       acc_dict& accs);
}
