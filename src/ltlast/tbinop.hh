#pragma once

#include "ltlast/refformula.hh"

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

namespace vesk::ltl
{
  // How the translators read a clock's reset: by the family and the
  // direction of the bound of the operator that owns it.
  enum clock_kind
  {
    until_upper_bound = 0,
    release_upper_bound = 1,
    until_lower_bound = 2,
    release_lower_bound = 3,
  };

  // Process-wide clock tables, indexed by clock number; they only grow.
  extern int clock_count;
  extern std::vector<int> clock_kinds;
  extern std::vector<std::string> clock_names;
  extern std::vector<int> clock_name_repeats;
  extern std::vector<int> clock_bounds;

  // The displayed name of a clock: its name and the count of earlier clocks
  // of the same name, as in x0, x1, y0.
  std::string clock_label_of(int clock);

  // Timed until and release, in two families, with a bound on a clock.
  class tbinop final : public ref_formula
  {
  public:
    enum operation_kind
    {
      TU_LEQ, TU_GEQ, TU_LT, TU_GT,
      TR_LEQ, TR_GEQ, TR_LT, TR_GT,
      TSU_LEQ, TSU_GEQ, TSU_LT, TSU_GT,
      TSR_LEQ, TSR_GEQ, TSR_LT, TSR_GT,
    };

    // spec is the bracket text, as in "x<=5" or "<=5"; a spec that names no
    // clock is changed to name "x", for the caller as well.  Takes over both
    // operand references.
    static formula* intern(operation_kind op, std::string& spec,
                           formula* first, formula* second);

    void dispatch(visitor& v) override;
    void dispatch(const_visitor& v) const override;
    std::string debug_text() const override;

    operation_kind operation() const { return op_; }
    const char* operation_label() const;
    const formula* left_operand() const { return first_; }
    formula* left_operand() { return first_; }
    const formula* right_operand() const { return second_; }
    formula* right_operand() { return second_; }
    int bound() const { return bound_; }
    std::string spec_text() const { return spec_; }
    std::string bound_text() const;
    const std::string& clock_name() const { return clock_name_; }

    // The operator's clock number, allocated on the first call.
    int allocate_clock();
    // Both need the clock allocated; each returns a new reference.
    formula* reset_formula() const;
    formula* constraint_formula() const;

    static int kind_of_clock(int clock);
    static int number_of_clocks();

    static std::size_t live_count();
    static std::ostream& print_live_nodes(std::ostream& os);

  private:
    tbinop(operation_kind op, const std::string& spec, formula* first,
           formula* second);
    ~tbinop() override;

    int clock_ = -1;
    std::string clock_name_;
    const operation_kind op_;
    formula* const first_;
    formula* const second_;
    int bound_;
    const std::string spec_;
  };

  // The relation of a timed operation: "<=", ">=", "<" or ">".
  const char* relation_of(tbinop::operation_kind op);
  clock_kind clock_kind_of(tbinop::operation_kind op);
}
