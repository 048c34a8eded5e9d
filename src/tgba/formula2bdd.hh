#pragma once

#include "ltlast/formula.hh"

#include <bdd.h>

namespace vesk
{
  class bdd_dict;

  // The BDD of the Boolean skeleton of f.  Every maximal subformula that is
  // not Boolean (propositions, clock atoms, temporal and timed operators)
  // becomes one proposition variable, claimed for owner in the order in
  // which a left-to-right depth-first walk meets it.  The caller keeps its
  // reference to f.
  bdd bdd_of_formula(const ltl::formula* f, bdd_dict* d, const void* owner);

  // A new formula (one reference for the caller): the disjunction, over the
  // cubes of b's irredundant cover, of the conjunction of their literals.
  // b may only use proposition variables of d.
  ltl::formula* formula_of_bdd(bdd b, const bdd_dict* d);
}
