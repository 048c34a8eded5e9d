#pragma once

// What the fuzz targets share.

#include "ltlast/formula.hh"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace vesk::fuzz
{
  // Says on standard error which check failed, then aborts, so that the
  // fuzzer keeps the input.
  [[noreturn]] void fail(const std::string& what);

  // Silences std::cout, std::cerr and std::clog while it lives: the library
  // and the program talk on them, and the fuzzer would drown in it.
  class muted_streams
  {
  public:
    muted_streams();
    ~muted_streams();
    muted_streams(const muted_streams&) = delete;
    muted_streams& operator=(const muted_streams&) = delete;

  private:
    std::streambuf* out_;
    std::streambuf* err_;
    std::streambuf* log_;
  };

  // A directory of this process's own, made empty and made the working
  // directory: the writers and the program put their files in the working
  // directory.
  const std::filesystem::path& empty_working_directory();

  // Live formula nodes of every counted class: an input must leave as
  // many as it found.
  std::size_t live_formula_nodes();

  struct formula_releaser
  {
    void operator()(const ltl::formula* f) const;
  };
  // One reference, given back at the end of the scope.
  using held_formula = std::unique_ptr<ltl::formula, formula_releaser>;

  // The Xor and Equiv nodes of f.  Removing them doubles their operands,
  // so every pass after it takes time exponential in their nesting.
  int doubling_operators(const ltl::formula* f);

  // The formula of a text, or null; the diagnostics are dropped.
  held_formula parse_quietly(const std::string& text);
}
