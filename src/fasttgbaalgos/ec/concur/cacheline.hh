#pragma once

#include <cstddef>

namespace vesk
{
  // Size in bytes of a level-1 data cache line: asked of the platform on
  // first use and kept for the life of the process.  Always a power of two
  // of at least 16.
  std::size_t l1_line_size();

  // The line size used when the platform reports `reported` bytes: the
  // reported size when it is a power of two of at least 16, else 64.  A
  // platform that reports nothing (0) or an odd size must not leave the
  // callers dividing by zero or with empty buckets.
  std::size_t l1_line_size_from(long reported);

  // The span within which words written by one thread slow down the
  // readers of other words (the line size of the machines we run on).
  // Records shared between threads keep their often written words this far
  // from their often read ones, by padding rather than alignment: blocks
  // come from allocation hooks that promise no alignment.
  inline constexpr std::size_t false_sharing_span = 64;
}
