/*
 * Allocates the zeroed byte table, maps a state's hash to a two-bit slot in it, and reads the
 * table size option.
 */
#include "tgbaalgos/bitstate.hh"

#include "misc/optionmap.hh"
#include "tgba/state.hh"

#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>

namespace vesk
{
  bit_state_table::bit_state_table(std::size_t size) : size_(size)
  {
    // calloc leaves the pages of a large table untouched until used.
    table_.reset(static_cast<unsigned char*>(std::calloc(size, 1)));
    if (!table_)
      throw std::bad_alloc();
  }

  bit_state_table::slot
  bit_state_table::slot_of(const state* s) const
  {
    std::uint64_t h = s->hash_value();
    // The bit pair index becomes a shift of 0, 2, 4 or 6: hash 13 in a 4-byte table picks byte 1
    // and shift 2.
    return {table_.get() + h % size_, static_cast<int>(2 * (h % 4))};
  }

  std::size_t
  bit_state_table_size(const option_values& o)
  {
    int n = o.value_or("bsh", 0);
    if (n < 0)
      throw std::invalid_argument("option \"bsh\" must be a table size in "
                                  "bytes from 0 to 2047M, not "
                                  + std::to_string(n));
    return static_cast<std::size_t>(n);
  }
}
