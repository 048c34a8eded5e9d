#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vesk
{
  // Lossless coding of vectors of small integers into 32-bit words: a
  // variable-length bit code (2 to 35 bits a value) with run-length codes
  // for repeated values.  The number of values is not stored: decoders take
  // it from the caller.

  // Appends the code of input to output.
  void int_vector_compress(const std::vector<int>& input,
                           std::vector<std::uint32_t>& output);

  // The code of the n values of array.
  std::vector<std::uint32_t> int_array_compress(const int* array,
                                                std::size_t n);

  // Writes the code of the n values of array into dest, which holds
  // dest_size words; dest_size is then the number of words written.
  // Running out of room is an invariant violation.
  void int_array_array_compress(const int* array, std::size_t n,
                                std::uint32_t* dest, std::size_t& dest_size);

  // Decoders: produce exactly size values (the encoded count).  Words
  // missing at the end read as zero bits, so no decoder reads past its
  // input or writes more than size values.
  void int_vector_vector_decompress(const std::vector<std::uint32_t>& input,
                                    std::vector<int>& output,
                                    std::size_t size);
  void int_vector_array_decompress(const std::vector<std::uint32_t>& input,
                                   int* values, std::size_t size);
  void int_array_array_decompress(const std::uint32_t* words,
                                  std::size_t word_count,
                                  int* values, std::size_t size);
}
