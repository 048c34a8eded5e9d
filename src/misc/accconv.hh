#pragma once

#include <bdd.h>

#include <cstddef>
#include <unordered_map>

namespace vesk
{
  // Acceptance sets are BDDs in minterm form: a condition is the minterm in
  // which its own variable is positive and every other acceptance variable
  // negative; a set is the disjunction of its minterms (false when empty).
  // neg is the conjunction of the negations of all acceptance variables.

  // The disjunction of all acceptance minterms, one per variable of neg, in
  // variable order; false when neg is true.
  bdd acc_minterms_from_neg(const bdd& neg);
  // The conjunction of the negations of the variables of all.
  bdd neg_acc_from_minterms(const bdd& all);

  namespace detail
  {
    struct bdd_key_hash
    {
      std::size_t operator()(const bdd& b) const { return b.id(); }
    };
    struct bdd_key_equal
    {
      bool operator()(const bdd& a, const bdd& b) const { return a == b; }
    };
    // The key is a handle, so that its node cannot be recycled while the
    // entry lives.
    using bdd_memo = std::unordered_map<bdd, bdd, bdd_key_hash, bdd_key_equal>;
  }

  // Conversions of acceptance sets of one automaton, memoised for the
  // duration of one computation.
  class acc_set_converter
  {
  public:
    explicit acc_set_converter(const bdd& neg) : neg_(neg) {}

    // The cube of the variables of the conditions in acc (true when acc is
    // false).
    bdd marks_cube(const bdd& acc);
    // The minterm over all acceptance variables in which exactly the
    // variables of the conditions in acc are positive.
    bdd as_single_minterm(const bdd& acc);

  private:
    bdd neg_;
    detail::bdd_memo marks_cache_;
    detail::bdd_memo minterm_cache_;
  };

  // Complements of acceptance sets with respect to all conditions.
  class acc_complementer
  {
  public:
    explicit acc_complementer(const bdd& all) : all_(all) {}

    // The cube of the variables of the conditions of all not in set.
    bdd complement_marks(const bdd& set);
    // The set of the conditions of all whose variables are not in cube: the
    // inverse of complement_marks.
    bdd set_from_complement_marks(const bdd& cube);

  private:
    bdd all_;
    detail::bdd_memo complement_cache_;
    detail::bdd_memo set_cache_;
  };
}
