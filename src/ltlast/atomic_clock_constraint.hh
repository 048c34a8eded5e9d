/*
 * Declares the interned atom for a clock constraint. Construction and destruction are private, so
 * nodes come only from intern, one per clock, relation and bound, and end when their reference
 * count drops to zero.
 */
#pragma once

#include "ltlast/refformula.hh"

#include <cstddef>
#include <iosfwd>
#include <string>

namespace vesk::ltl
{
  // The atom comparing a clock with a constant, as in x0<=5.
  class atomic_clock_constraint final : public ref_formula
  {
  public:
    // clock must be an allocated clock; relation is "<=", ">=", "<" or ">".
    static formula* intern(int clock, const std::string& relation, int bound);

    void dispatch(visitor& v) override;
    void dispatch(const_visitor& v) const override;
    std::string debug_text() const override;

    int clock() const { return clock_; }
    int bound() const { return bound_; }
    const std::string& relation() const { return relation_; }
    // ">=" 0, "<=" 1, ">" 2, "<" 3.
    int relation_code() const;
    const std::string& constraint_text() const { return text_; }
    const std::string& negated_text() const { return negated_text_; }

    static std::size_t live_count();
    static std::ostream& print_live_nodes(std::ostream& os);

  private:
    atomic_clock_constraint(int clock, const std::string& relation, int bound);
    ~atomic_clock_constraint() override;
    std::string key_text() const;

    // These fields are const because the destructor rebuilds the table key from them, so they must
    // stay as they were when the node was interned.
    const int clock_;
    const std::string clock_label_;
    const std::string relation_;
    const int bound_;
    std::string text_;
    std::string negated_text_;
  };
}
