#pragma once

#include <bdd.h>

namespace vesk
{
  // Orders BDDs by their node number.  Ordered sets and maps keyed by BDDs
  // use it: node numbers follow the order in which nodes are made, so the
  // order of the keys (and of everything written from them) is the same
  // in every run and every build.
  struct bdd_id_less
  {
    bool
    operator()(const bdd& left, const bdd& right) const
    {
      return left.id() < right.id();
    }
  };
}
