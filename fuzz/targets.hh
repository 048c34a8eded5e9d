#pragma once

// The fuzz targets, each run on one input as libFuzzer hands it over.  A
// fault stops the process: a failed check says what went wrong, the
// library's assertions and the sanitizers do the rest.  The fuzzers call
// them through LLVMFuzzerTestOneInput; the test suite replays the saved
// inputs through them without the fuzzer.

#include <cstddef>
#include <cstdint>

namespace vesk::fuzz
{
  // The parser on arbitrary bytes.
  void parse_target(const std::uint8_t* data, std::size_t size);
  // The rewriting passes on the formula that the bytes parse into.
  void rewrite_target(const std::uint8_t* data, std::size_t size);
  // The translators and the writers on that formula.
  void translate_target(const std::uint8_t* data, std::size_t size);
  // The whole program on a command line and an input file (see
  // driver_target.cc for the layout of the bytes).
  void driver_target(const std::uint8_t* data, std::size_t size);
}
