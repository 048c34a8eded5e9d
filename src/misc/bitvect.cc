/*
 * Builds bit vectors whose header and blocks share one raw allocation, and arrays of such vectors
 * packed at a fixed stride. make_bitvect and clone size each allocation with allocation_size and
 * placement-construct the header, whose storage_ points just past the header itself.
 * make_bitvect_array places its own header first, then constructs vector i at header_size plus i
 * times the stride, and at finds it again by the same arithmetic. Both classes release through
 * their own operator delete, which hands the raw memory back to global delete.
 */
#include "misc/bitvect.hh"

#include <algorithm>
#include <cassert>
#include <new>
#include <ostream>
#include <string>

namespace vesk
{
  namespace
  {
    std::size_t
    blocks_for(std::size_t bitcount)
    {
      // A vector always owns at least one block, even for zero bits; 33 bits give (33+31)/32 = 2
      // blocks, 0 bits give 1.
      return std::max<std::size_t>(
        1, (bitcount + bitvect::bits_per_block - 1) / bitvect::bits_per_block);
    }

    std::size_t
    round_up(std::size_t n, std::size_t alignment)
    {
      // Next multiple of alignment at or above n: round_up(20, 8) is 24.
      return (n + alignment - 1) / alignment * alignment;
    }

    // Digits of n in base 10, with 0 counting as one digit: 0 gives 1, 99 gives 2, 100 gives 3.
    unsigned
    decimal_digits(std::size_t n)
    {
      unsigned d = 1;
      for (; n >= 10; n /= 10)
        ++d;
      return d;
    }
  }

  bitvect::bitvect(std::size_t size, std::size_t block_count)
    : bitvect(size, block_count, true)
  {
  }

  // storage_ points at the first byte after the header, where allocation_size left room for the
  // blocks.
  bitvect::bitvect(std::size_t size, std::size_t block_count, bool clear)
    : size_(size), block_count_(block_count),
      storage_(reinterpret_cast<block_t*>(this + 1))
  {
    assert(block_count_ >= 1);
    if (clear)
      std::fill(storage_, storage_ + block_count_, block_t(0));
  }

  std::size_t
  bitvect::allocation_size(std::size_t block_count)
  {
    // The blocks start at this + 1, so the header size must keep that address aligned for block_t.
    static_assert(sizeof(bitvect) % alignof(block_t) == 0);
    return sizeof(bitvect) + block_count * sizeof(block_t);
  }

  void
  bitvect::operator delete(void* p)
  {
    ::operator delete(p);
  }

  bitvect*
  make_bitvect(std::size_t bitcount)
  {
    std::size_t blocks = blocks_for(bitcount);
    void* mem = ::operator new(bitvect::allocation_size(blocks));
    return ::new (mem) bitvect(bitcount, blocks);
  }

  bitvect*
  bitvect::clone() const
  {
    // Made with blocks_for(size_), the same count make_bitvect and make_bitvect_array use, so
    // clone copies every block, unused bits included.
    std::size_t blocks = blocks_for(size_);
    void* mem = ::operator new(allocation_size(blocks));
    bitvect* copy = ::new (mem) bitvect(size_, blocks, false);
    std::copy(storage_, storage_ + blocks, copy->storage_);
    return copy;
  }

  std::uint32_t
  bitvect::hash() const
  {
    // FNV-1a's constants over whole blocks; the last block contributes
    // only its used bits, so bits beyond size_ never matter.
    std::uint32_t h = 2166136261u;
    if (size_ == 0)
      return h;
    // For size_ 40: used is 2 and tail is 8. Block 0 is XORed and multiplied; block 1 is XORed
    // under mask 0xFF, with no final multiply.
    std::size_t used = (size_ + bits_per_block - 1) / bits_per_block;
    for (std::size_t i = 0; i + 1 < used; ++i)
      {
        h ^= storage_[i];
        h *= 16777619u;
      }
    std::size_t tail = size_ % bits_per_block;
    block_t mask = tail ? (block_t(1) << tail) - 1 : ~block_t(0);
    h ^= storage_[used - 1] & mask;
    return h;
  }

  bool
  bitvect::get(std::size_t pos) const
  {
    assert(pos < size_);
    // pos / 32 picks the block and pos % 32 the bit, so position 37 is bit 5 of block 1.
    return (storage_[pos / bits_per_block] >> (pos % bits_per_block)) & 1;
  }

  void
  bitvect::set(std::size_t pos)
  {
    assert(pos < size_);
    storage_[pos / bits_per_block] |= block_t(1) << (pos % bits_per_block);
  }

  void
  bitvect::clear(std::size_t pos)
  {
    assert(pos < size_);
    storage_[pos / bits_per_block] &= ~(block_t(1) << (pos % bits_per_block));
  }

  bitvect::block_t&
  bitvect::block(std::size_t index)
  {
    assert(index < block_count_);
    return storage_[index];
  }

  bitvect::block_t
  bitvect::block(std::size_t index) const
  {
    assert(index < block_count_);
    return storage_[index];
  }

  std::ostream&
  operator<<(std::ostream& os, const bitvect& v)
  {
    for (std::size_t i = 0; i < v.size_; ++i)
      os << (v.get(i) ? '1' : '0');
    return os;
  }

  std::size_t
  bitvect_array::header_size()
  {
    // Rounded up so the first vector, right after the array header, is aligned for bitvect's
    // fields.
    return round_up(sizeof(bitvect_array), alignof(bitvect));
  }

  char*
  bitvect_array::first_vector()
  {
    return reinterpret_cast<char*>(this) + header_size();
  }

  const char*
  bitvect_array::first_vector() const
  {
    return reinterpret_cast<const char*>(this) + header_size();
  }

  void
  bitvect_array::operator delete(void* p)
  {
    ::operator delete(p);
  }

  bitvect_array*
  make_bitvect_array(std::size_t bitcount, std::size_t vectcount)
  {
    std::size_t blocks = blocks_for(bitcount);
    // Every vector starts on a boundary suitable for its size_t fields,
    // whatever the parity of its block count.
    std::size_t stride = round_up(bitvect::allocation_size(blocks),
                                  alignof(bitvect));
    // With an 8-byte size_t, the header is 24 bytes; one block makes 28, so each vector takes a
    // 32-byte stride.
    void* mem = ::operator new(bitvect_array::header_size()
                               + stride * vectcount);
    bitvect_array* a = ::new (mem) bitvect_array(vectcount, stride);
    char* p = a->first_vector();
    for (std::size_t i = 0; i < vectcount; ++i, p += stride)
      ::new (p) bitvect(bitcount, blocks);
    return a;
  }

  bitvect&
  bitvect_array::at(std::size_t index)
  {
    assert(index < size_);
    // The vectors were placement-constructed in raw bytes, so launder is needed to reach them
    // through a pointer made from a char address.
    return *std::launder(reinterpret_cast<bitvect*>(first_vector()
                                                    + index * bvsize_));
  }

  const bitvect&
  bitvect_array::at(std::size_t index) const
  {
    assert(index < size_);
    return *std::launder(reinterpret_cast<const bitvect*>(first_vector()
                                                          + index * bvsize_));
  }

  std::ostream&
  operator<<(std::ostream& os, const bitvect_array& a)
  {
    if (a.size_ == 0)
      return os << "empty\n";
    // Indices are right-aligned to the width of the largest one: with 12 vectors the width is 2
    // and index 0 prints as " 0".
    unsigned width = decimal_digits(a.size_ - 1);
    for (std::size_t i = 0; i < a.size_; ++i)
      {
        std::string index = std::to_string(i);
        os << std::string(width - index.size(), ' ') << index << ": "
           << a.at(i) << '\n';
      }
    return os;
  }
}
