#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>

namespace vesk
{
  class option_values;
  class state;

  // A fixed table of two-bit slots for bit-state hashing: a state's hash
  // picks a byte (hash mod size) and one of its four bit pairs (hash mod
  // 4).  Distinct states may share a slot; the table never grows.
  class bit_state_table
  {
  public:
    // size bytes, all zero; std::bad_alloc when they cannot be had.
    explicit bit_state_table(std::size_t size);

    struct slot
    {
      unsigned char* byte;
      int shift;

      int get() const { return (*byte >> shift) & 3; }
      void
      set(int value)
      {
        *byte = static_cast<unsigned char>((*byte & ~(3 << shift))
                                           | (value << shift));
      }
    };

    slot slot_of(const state* s) const;
    std::size_t size() const { return size_; }

  private:
    struct free_deleter
    {
      void operator()(unsigned char* p) const { std::free(p); }
    };

    std::size_t size_;
    std::unique_ptr<unsigned char[], free_deleter> table_;
  };

  // The table size asked for by the option "bsh", 0 when none is.  A
  // negative value (typed, or wrapped around from a too large one) throws
  // std::invalid_argument rather than asking for about 2^64 bytes.
  std::size_t bit_state_table_size(const option_values& o);
}
