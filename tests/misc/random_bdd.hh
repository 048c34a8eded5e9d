#pragma once

// Random Boolean functions over the first variables of the package, for
// property tests of the BDD operations.

#include <bdd.h>

#include <random>

namespace vesk::test
{
  inline bdd
  random_bdd(std::mt19937& gen, int vars, int depth)
  {
    std::uniform_int_distribution<int> pick(0, 5);
    std::uniform_int_distribution<int> var(0, vars - 1);
    int kind = depth <= 0 ? pick(gen) % 2 : pick(gen);
    switch (kind)
      {
      case 0:
        return bdd_ithvar(var(gen));
      case 1:
        return bdd_nithvar(var(gen));
      case 2:
        return random_bdd(gen, vars, depth - 1)
               & random_bdd(gen, vars, depth - 1);
      case 3:
        return random_bdd(gen, vars, depth - 1)
               | random_bdd(gen, vars, depth - 1);
      case 4:
        return random_bdd(gen, vars, depth - 1)
               ^ random_bdd(gen, vars, depth - 1);
      default:
        return !random_bdd(gen, vars, depth - 1);
      }
  }

  // A random cube over some of the first vars variables.
  inline bdd
  random_var_cube(std::mt19937& gen, int vars)
  {
    std::bernoulli_distribution keep(0.4);
    bdd cube = bddtrue;
    for (int v = 0; v < vars; ++v)
      if (keep(gen))
        cube &= bdd_ithvar(v);
    return cube;
  }
}
