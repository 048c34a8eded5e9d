/*
 * Declares the interned clock-reset atom, one node per clock, made only through intern and ended
 * through its reference count.
 */
#pragma once

#include "ltlast/refformula.hh"

#include <cstddef>
#include <iosfwd>
#include <string>

namespace vesk::ltl
{
  // The atom that resets a clock.
  class clock_reset final : public ref_formula
  {
  public:
    // clock must be an allocated clock.
    static formula* intern(int clock);

    void dispatch(visitor& v) override;
    void dispatch(const_visitor& v) const override;
    std::string debug_text() const override;

    int clock() const { return clock_; }
    // Returns a copy of the label computed at construction.
    std::string clock_label() const { return clock_label_; }

    static std::size_t live_count();
    static std::ostream& print_live_nodes(std::ostream& os);

  private:
    explicit clock_reset(int clock);
    ~clock_reset() override;

    const int clock_;
    const std::string clock_label_;
  };
}
