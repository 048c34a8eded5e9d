#pragma once

#include <bdd.h>

namespace vesk
{
  // The cube of the variables that b uses.  The package answers false for
  // a constant, which is not a cube and would wipe out every conjunction
  // of supports; a constant uses no variable, so its cube is true.
  inline bdd
  support_cube(const bdd& b)
  {
    if (b == bddtrue || b == bddfalse)
      return bddtrue;
    return bdd_support(b);
  }
}
