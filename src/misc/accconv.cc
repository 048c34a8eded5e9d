/*
 * Converts acceptance sets between minterm form and cubes of variables by walking BDD nodes
 * directly. The free functions convert between neg and the disjunction of all minterms. Each class
 * caches its results per instance, and each object is tied to the neg or all it was built with.
 */
#include "misc/accconv.hh"

#include <cassert>

namespace vesk
{
  bdd
  acc_minterms_from_neg(const bdd& neg)
  {
    bdd result = bddfalse;
    if (neg == bddtrue)
      return result;
    bdd cur = neg;
    do
      {
        assert(cur != bddfalse);
        int v = bdd_var(cur);
        // Quantifying v out of neg and conjoining v positive gives v's minterm: for neg = !a & !b
        // & !c the loop adds a & !b & !c, then !a & b & !c, then !a & !b & c.
        result |= bdd_ithvar(v) & bdd_exist(neg, bdd_ithvar(v));
        assert(bdd_high(cur) != bddtrue);
        cur = bdd_low(cur);
      }
    while (cur != bddtrue);
    return result;
  }

  bdd
  neg_acc_from_minterms(const bdd& all)
  {
    bdd result = bddtrue;
    if (all == bddfalse || all == bddtrue)
      return result;
    // The support is a positive cube, so it is walked through high branches: for a & !b | !a & b
    // it is a & b, which gives !a & !b.
    bdd cur = bdd_support(all);
    while (cur != bddtrue)
      {
        result &= bdd_nithvar(bdd_var(cur));
        assert(bdd_low(cur) != bddtrue);
        cur = bdd_high(cur);
      }
    return result;
  }

  bdd
  acc_set_converter::marks_cube(const bdd& acc)
  {
    if (acc == bddfalse)
      return bddtrue;
    auto i = marks_cache_.find(acc);
    if (i != marks_cache_.end())
      return i->second;
    bdd g = acc;
    // A node with a false high branch has no condition in which its variable is positive, so the
    // walk moves down. The first other node names a condition, and its low branch holds the rest,
    // which is handled by recursion. For !a & b & !c | !a & !b & c the result is b & c.
    while (bdd_high(g) == bddfalse)
      g = bdd_low(g);
    bdd v = bdd_ithvar(bdd_var(g));
    bdd low = bdd_low(g);
    bdd result = low == bddfalse ? v : v & marks_cube(low);
    marks_cache_.emplace(acc, result);
    return result;
  }

  bdd
  acc_set_converter::as_single_minterm(const bdd& acc)
  {
    auto i = minterm_cache_.find(acc);
    if (i != minterm_cache_.end())
      return i->second;
    bdd m = marks_cube(acc);
    // With neg = !a & !b & !c and m = b & c, the quantification leaves !a, so the result is !a & b
    // & c.
    bdd result = m & bdd_exist(neg_, m);
    minterm_cache_.emplace(acc, result);
    return result;
  }

  bdd
  acc_complementer::complement_marks(const bdd& set)
  {
    auto i = complement_cache_.find(set);
    if (i != complement_cache_.end())
      return i->second;
    bdd result = bddtrue;
    bdd rest = all_ & !set;
    while (rest != bddfalse)
      {
        // Each pass takes one minterm of the complement and keeps its positive variable: with
        // conditions a, b, c and set {a}, the result is b & c.
        bdd c = bdd_satone(rest);
        rest &= !c;
        bdd g = c;
        while (bdd_high(g) == bddfalse)
          g = bdd_low(g);
        result &= bdd_ithvar(bdd_var(g));
      }
    complement_cache_.emplace(set, result);
    return result;
  }

  bdd
  acc_complementer::set_from_complement_marks(const bdd& cube)
  {
    if (cube == bddtrue)
      return all_;
    auto i = set_cache_.find(cube);
    if (i != set_cache_.end())
      return i->second;
    bdd result = all_;
    // Each variable of cube removes the minterm in which it is positive, so b & c leaves only the
    // minterm of a.
    for (bdd v = cube; v != bddtrue; v = bdd_high(v))
      result &= bdd_nithvar(bdd_var(v));
    set_cache_.emplace(cube, result);
    return result;
  }
}
