#pragma once

#include <boost/dynamic_bitset.hpp>

#include <cstddef>
#include <cstdint>

namespace vesk
{
  // The bit sets of cubes and mark sets: bit i is proposition or mark i,
  // stored in 32-bit blocks so that a mark set converts to a word cheaply.
  using fast_bitset = boost::dynamic_bitset<std::uint32_t>;

  // A value keeps the size its table had when the value was built, and a
  // table may grow between two conversions that share it.  Bits beyond a
  // value's size are clear, so two values of different sizes combine and
  // compare as if the shorter one were padded with clear bits.

  // Applies op(a, b) in place after padding the shorter operand.
  template <typename Op>
  void
  combine_bits(fast_bitset& a, const fast_bitset& b, Op op)
  {
    if (a.size() < b.size())
      a.resize(b.size());
    if (a.size() == b.size())
      {
        op(a, b);
        return;
      }
    fast_bitset padded(b);
    padded.resize(a.size());
    op(a, padded);
  }

  inline bool
  same_bits(const fast_bitset& a, const fast_bitset& b)
  {
    if (a.size() == b.size())
      return a == b;
    const fast_bitset& shorter = a.size() < b.size() ? a : b;
    fast_bitset padded(shorter);
    padded.resize(a.size() < b.size() ? b.size() : a.size());
    return padded == (a.size() < b.size() ? b : a);
  }

  // Bit i of b, clear when b is too short to hold it.
  inline bool
  test_bit(const fast_bitset& b, std::size_t i)
  {
    return i < b.size() && b.test(i);
  }
}
