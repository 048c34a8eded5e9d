#pragma once

#include "fasttgba/bitset.hh"

#include <cstddef>
#include <string>

namespace vesk
{
  class ap_dict;

  // The label of a fast transition: a conjunction of literals over the
  // propositions of a table, as two bit sets (bit i of the first set when
  // proposition i must be true, of the second when it must be false; a
  // proposition with neither is free).  A cube is sized to its table when
  // it is built; propositions registered later are free in it, and a
  // conjunction of cubes of different sizes takes the larger size.
  class cube
  {
  public:
    // Every proposition free.
    explicit cube(const ap_dict& aps);

    std::size_t size() const { return true_var_.size(); }

    void
    assign_true(std::size_t index)
    {
      assign(index, true_var_, false_var_);
    }
    void
    assign_false(std::size_t index)
    {
      assign(index, false_var_, true_var_);
    }
    void forget_var(std::size_t index);

    bool is_true_var(std::size_t index) const;
    bool is_false_var(std::size_t index) const;
    // Number of propositions that are not free.
    std::size_t literal_count() const;

    // No proposition is asked to be both true and false.
    bool is_satisfiable() const;
    // The conjunction with other is satisfiable; nothing is built.  The
    // product asks this of every pair of transitions it meets.
    bool
    compatible(const cube& other) const
    {
      return fast_bitset::disjoint_unions(true_var_, false_var_,
                                          other.true_var_, other.false_var_);
    }

    // The conjunction: a copy of right with the literals of left added; it
    // may be unsatisfiable.
    friend cube operator&(const cube& left, const cube& right);
    bool operator==(const cube& other) const;

    // Literals in proposition order, "a" or "! a", each followed by a blank
    // unless it is on the last proposition of the table; "1" when every
    // proposition is free.
    std::string to_text() const;

  private:
    // Makes room for index when the table has grown since construction;
    // index must then fit.
    void make_room(std::size_t index);
    // Sets index in set_in and clears it in clear_in, one of the two sets.
    void
    assign(std::size_t index, fast_bitset& set_in, fast_bitset& clear_in)
    {
      if (index >= size())
        make_room(index);
      set_in.set(index);
      clear_in.reset(index);
    }

    fast_bitset true_var_;
    fast_bitset false_var_;
    const ap_dict* aps_;
  };
}
