#pragma once

#include "ltlast/formula.hh"
#include "ltlvisit/apcollect.hh"

#include <array>
#include <iosfwd>

namespace vesk::ltl
{
  // Draws random untimed LTL formulas of a given size over a set of
  // propositions.  Each operator has a priority (a non-negative weight); a
  // formula is built top-down, drawing at each node an operator that fits
  // the remaining size with probability proportional to its priority.  The
  // draws come from the process-wide random source (vesk::seed_random).
  class random_ltl
  {
  public:
    struct op_entry
    {
      const char* name;
      int min_n;         // smallest size the operator produces
      double priority;
      formula* (*build)(const random_ltl& gen, int n);
    };

    static constexpr int operator_count = 16;

    // props is not owned and must outlive the generator; it holds no
    // references on its propositions.
    explicit random_ltl(const proposition_set* props);

    random_ltl(const random_ltl&) = delete;
    random_ltl& operator=(const random_ltl&) = delete;

    // A random formula of size n > 0 (its count of operator and leaf
    // occurrences before the factories simplify it); the caller owns it.
    formula* generate(int n) const;

    // Sets priorities from a text such as "and=0 or=0 xor=2" (names and
    // values separated by any of "=\t, :;").  Returns null on success, else
    // a pointer to the offending token; the text is cut into tokens in
    // place.  The totals always stay in step with the priorities.
    const char* parse_options(char* options);

    // One line per operator: its name, a tab and its priority.
    std::ostream& dump_priorities(std::ostream& os) const;

    void update_sums();

    const proposition_set* atomic_props() const { return atomic_props_; }

  private:
    std::array<op_entry, operator_count> operators_;
    double total_1_ = 0.0;
    int first_compound_ = 0;
    double total_2_ = 0.0;
    double total_2_and_more_ = 0.0;
    const proposition_set* atomic_props_;
  };
}
