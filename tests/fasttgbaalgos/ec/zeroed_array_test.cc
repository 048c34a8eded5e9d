#include "fasttgbaalgos/ec/zeroed_array.hh"
#include "misc/huge_page.hh"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>

using namespace vesk;

namespace
{
  constexpr std::size_t largest = std::numeric_limits<std::size_t>::max();

  // Sizes whose rounding up to whole huge pages passes the largest size:
  // refused as any failed allocation, never served as the few bytes the
  // rounding wraps to (which the zeroing would then overrun).
  TEST(allocate_zeroed, sizes_that_round_past_the_largest_throw_bad_alloc)
  {
    for (std::size_t bytes :
         {largest, largest - 1, largest - (huge_page_bytes - 2)})
      EXPECT_THROW(allocate_zeroed(bytes), std::bad_alloc) << bytes;
  }

  TEST(zeroed_array, arrays_whose_bytes_round_past_the_largest_throw_bad_alloc)
  {
    EXPECT_THROW(zeroed_array<char>{largest}, std::bad_alloc);
    EXPECT_THROW(zeroed_array<std::uint64_t>{largest / sizeof(std::uint64_t)},
                 std::bad_alloc);
  }

  // Blocks below and from a huge page on are zeroed and given back.
  TEST(zeroed_array, small_and_huge_page_arrays_are_zeroed)
  {
    for (std::size_t n : {std::size_t(1), huge_page_bytes / 8 - 1,
                          huge_page_bytes / 8, huge_page_bytes / 8 + 1})
      {
        zeroed_array<std::uint64_t> a(n);
        ASSERT_TRUE(a);
        for (std::size_t i = 0; i < n; i += 4093)
          EXPECT_EQ(a[i], 0u) << n << " " << i;
        EXPECT_EQ(a[n - 1], 0u) << n;
      }
  }
}
