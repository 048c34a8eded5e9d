#pragma once

#include "ltlast/formula.hh"

#include <cstdint>

namespace vesk::ltl
{
  // Base of every reference-counted node (all but the constants).
  class ref_formula : public formula
  {
  public:
    std::uint32_t reference_count() const { return ref_counter_; }

  protected:
    ref_formula() = default;
    ~ref_formula() override = default;
    void add_reference() override;
    bool drop_reference() override;

  private:
    std::uint32_t ref_counter_ = 0;
  };
}
