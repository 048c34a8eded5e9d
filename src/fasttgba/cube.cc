/*
 * Implements cube operations on a pair of fast_bitsets sized from an ap_dict. The cube keeps a
 * pointer to the table so that it can grow when the table has grown and can name propositions when
 * it prints. Reads go through test_bit, so an index beyond the cube reads as free, while writes go
 * through make_room.
 */
#include "fasttgba/cube.hh"

#include "fasttgba/ap_dict.hh"
#include "ltlast/atomic_prop.hh"

#include <algorithm>
#include <cassert>

namespace vesk
{
  cube::cube(const ap_dict& aps)
    : true_var_(aps.size()), false_var_(aps.size()), aps_(&aps)
  {
  }

  void
  cube::make_room(std::size_t index)
  {
    // Both sets grow together to the table's current size, and only when index lies beyond the
    // cube but inside the table; an index beyond the table as well fails the assertion.
    if (index >= size() && index < aps_->size())
      {
        true_var_.resize(aps_->size());
        false_var_.resize(aps_->size());
      }
    assert(index < size());
  }

  void
  cube::forget_var(std::size_t index)
  {
    make_room(index);
    assert(index < size());
    true_var_.reset(index);
    false_var_.reset(index);
  }

  bool
  cube::is_true_var(std::size_t index) const
  {
    // An index past the cube's size reads as free rather than failing the assertion in test().
    return test_bit(true_var_, index);
  }

  bool
  cube::is_false_var(std::size_t index) const
  {
    return test_bit(false_var_, index);
  }

  std::size_t
  cube::literal_count() const
  {
    return true_var_.count() + false_var_.count();
  }

  bool
  cube::is_satisfiable() const
  {
    // Sets of different sizes meet only on their common blocks, which is enough because bits
    // beyond a size are clear.
    return !true_var_.intersects(false_var_);
  }

  cube
  operator&(const cube& left, const cube& right)
  {
    // For example, left of size 2 with a true and right of size 3 with c false give size 3, with a
    // true and c false; combine_bits pads the shorter operand.
    cube res(right);
    auto unite = [](fast_bitset& a, const fast_bitset& b) { a |= b; };
    combine_bits(res.true_var_, left.true_var_, unite);
    combine_bits(res.false_var_, left.false_var_, unite);
    return res;
  }

  bool
  cube::operator==(const cube& other) const
  {
    return same_bits(true_var_, other.true_var_)
      && same_bits(false_var_, other.false_var_);
  }

  std::string
  cube::to_text() const
  {
    // The separator rule looks at the table as it is now, so one cube
    // prints alike whether it was built before or after the table grew.
    std::size_t n = std::max(size(), aps_->size());
    std::string res;
    for (std::size_t i = 0; i < n; ++i)
      {
        bool positive = test_bit(true_var_, i);
        if (!positive && !test_bit(false_var_, i))
          continue;
        if (!positive)
          res += "! ";
        res += aps_->proposition_of(static_cast<int>(i))->prop_name();
        // The blank depends on i rather than on whether another literal follows; with three
        // propositions and only the first one true, the text is "a " with a trailing blank.
        if (i != n - 1)
          res += ' ';
      }
    // An empty text means no literal was printed, so the cube is written as "1".
    return res.empty() ? "1" : res;
  }
}
