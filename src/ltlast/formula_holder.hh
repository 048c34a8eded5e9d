#pragma once

#include "ltlast/formula.hh"

#include <utility>

namespace vesk::ltl
{
  // Owns one reference to a formula and gives it back when it goes out of
  // scope, so that early returns and exceptions cannot leak it.  take()
  // hands the reference on to a caller that owns it from then on.
  class formula_holder
  {
  public:
    formula_holder() = default;
    explicit formula_holder(formula* f) : f_(f) {}
    formula_holder(const formula_holder&) = delete;
    formula_holder& operator=(const formula_holder&) = delete;
    formula_holder(formula_holder&& other) noexcept : f_(other.take()) {}
    formula_holder&
    operator=(formula_holder&& other) noexcept
    {
      reset(other.take());
      return *this;
    }
    ~formula_holder() { reset(); }

    formula* get() const { return f_; }
    formula* operator->() const { return f_; }
    explicit operator bool() const { return f_ != nullptr; }

    formula*
    take()
    {
      return std::exchange(f_, nullptr);
    }

    // Gives back the reference held so far and holds f instead.
    void
    reset(formula* f = nullptr)
    {
      if (formula* old = std::exchange(f_, f))
        old->release();
    }

  private:
    formula* f_ = nullptr;
  };
}
