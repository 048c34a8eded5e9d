/*
 * Holds the out-of-line parts of fast_bitset: the heap array of large sets, copy assignment,
 * resizing, complement and the scan for set bits.
 */
#include "fasttgba/bitset.hh"

#include <algorithm>
#include <limits>

namespace vesk
{
  void
  fast_bitset::make_blocks(std::size_t size, unsigned long value)
  {
    assert(size <= std::numeric_limits<std::uint32_t>::max());
    size_ = static_cast<std::uint32_t>(size);
    // size_ is stored first so that on_heap() and block_count() see the new size.
    assert(on_heap());
    block_type* b = heap_ = new block_type[block_count()];
    // value fills 32 bits per block, low bits first; with a 64-bit unsigned long, blocks 0 and 1
    // take its two halves and every later block gets 0.
    for (std::size_t i = 0; i < block_count(); ++i)
      {
        b[i] = static_cast<block_type>(value);
        // Two shifts: one by the whole width of value would be undefined.
        value >>= bits_per_block / 2;
        value >>= bits_per_block / 2;
      }
    clear_tail();
  }

  fast_bitset&
  fast_bitset::operator=(const fast_bitset& other)
  {
    // The copy is made first, so its allocation happens before the move assignment frees the old
    // array.
    if (this != &other)
      *this = fast_bitset(other);
    return *this;
  }

  void
  fast_bitset::resize(std::size_t size)
  {
    assert(size <= std::numeric_limits<std::uint32_t>::max());
    fast_bitset res(size);
    std::size_t common = std::min(block_count(), res.block_count());
    // Only the common blocks are copied. For example, resizing from 70 to 40 bits copies blocks 0
    // and 1, then clear_tail keeps only the low 8 bits of block 1.
    std::copy(blocks(), blocks() + common, res.blocks());
    res.clear_tail();
    *this = std::move(res);
  }

  fast_bitset
  fast_bitset::operator~() const
  {
    fast_bitset res(*this);
    block_type* b = res.blocks();
    for (std::size_t i = 0; i < block_count(); ++i)
      b[i] = ~b[i];
    // clear_tail is needed because ~ also sets the bits beyond the size, and other operations rely
    // on those bits being clear.
    res.clear_tail();
    return res;
  }

  std::size_t
  fast_bitset::find_from(std::size_t i) const
  {
    if (i >= size_)
      return npos;
    const block_type* b = blocks();
    std::size_t k = i / bits_per_block;
    // bit(i) - 1 masks off the bits below i within its block; for example, i = 35 scans block 1
    // from its bit 3.
    block_type rest = b[k] & ~(bit(i) - 1);
    while (!rest)
      {
        if (++k == block_count())
          return npos;
        rest = b[k];
      }
    return k * bits_per_block + std::countr_zero(rest);
  }
}
