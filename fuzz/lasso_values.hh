#pragma once

// The truth values of an untimed formula at the positions of an ultimately
// periodic word, as bit sets: bit i is the value at position i.  Written for
// the rewriting fuzzer as a reference of its own: the temporal operators are
// fixpoints computed on whole position sets.

#include "ltlast/allnodes.hh"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vesk::fuzz
{
  using position_set = std::uint32_t;

  // positions 0 .. letters.size() - 1; after the last one comes loop_start.
  // letters[i] names the propositions that hold at position i.
  struct lasso
  {
    std::vector<std::vector<std::string>> letters;
    unsigned loop_start = 0;
  };

  class lasso_values
  {
  public:
    explicit lasso_values(const lasso& w);

    // Null for formulas with timed or automaton operators.
    std::optional<position_set> of(const ltl::formula* f);

    position_set all() const { return all_; }

  private:
    std::optional<position_set> compute(const ltl::formula* f);
    // The positions whose successor is in s.
    position_set before(position_set s) const;
    // Least (or greatest) s with s = now | (keep & before(s)).
    position_set until(position_set keep, position_set now, bool least) const;
    // Least (or greatest) s with s = now & (keep | before(s)).
    position_set release(position_set keep, position_set now,
                         bool least) const;

    const lasso& w_;
    unsigned size_;
    position_set all_;
    std::map<const ltl::formula*, std::optional<position_set>> memo_;
  };
}
