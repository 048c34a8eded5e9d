#pragma once

#include <bdd.h>

namespace vesk
{
  class bdd_dict;

  // The cube of the variables of cond that d maps to clock resets: the
  // reset literals of a timed transition condition, bddtrue when it has
  // none (every untimed condition).  Two timed transitions may share one
  // condition only when these cubes are equal: a disjunction of conditions
  // with different resets would make a reset optional or drop it.
  bdd reset_cube(const bdd& cond, const bdd_dict* d);
}
