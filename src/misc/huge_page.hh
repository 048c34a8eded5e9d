#pragma once

#include <cstddef>

namespace vesk
{
  // The size of a huge page on the machines we run on: a kernel backs only
  // ranges aligned on it with huge pages, so the blocks that it may back so
  // are aligned on it and made of whole ones.
  inline constexpr std::size_t huge_page_bytes = std::size_t(2) << 20;
}
