#pragma once

#include <cstddef>
#include <cstdint>

namespace vesk
{
  // Lossless coding of vectors of small integers (at most 28 bits each)
  // into 32-bit words, each word packing a group of values of one bit width
  // (30 values of 1 bit down to 1 value of 28 bits).  The number of values
  // is not stored: the caller keeps it.

  // Largest value the coding can hold.
  inline constexpr std::uint32_t int_compress2_max_value = 268435455;

  // Writes the code of the n values of array into dest, which holds
  // dest_size words; dest_size is then the number of words written.
  // Running out of room and values above int_compress2_max_value (negative
  // ones included) are invariant violations.
  void int_array_array_compress2(const int* array, std::size_t n,
                                 std::uint32_t* dest, std::size_t& dest_size);

  // Decodes word_count words into values, which holds values_size values;
  // values_size is then the number of values written.  The last word of a
  // coding may carry zero padding slots: they are written only while there
  // is room, so a buffer sized to the encoded count receives exactly the
  // encoded values.
  void int_array_array_decompress2(const std::uint32_t* words,
                                   std::size_t word_count,
                                   int* values, std::size_t& values_size);
}
