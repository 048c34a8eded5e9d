#include "misc/hashfunc.hh"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
  // Values of Thomas Wang's 64-bit mix worked out independently: they pin
  // wrap-around additions and logical (not arithmetic) shifts.
  TEST(integer_hash_mix, known_values)
  {
    struct known
    {
      std::uint64_t in;
      std::uint64_t out;
    };
    for (known k : {known{0, 0x4636b9c900000000u},
                    known{1, 0x4636b9c923744b91u},
                    known{2, 0x4636b9c946e9572bu},
                    known{0xffffffffffffffffu, 0xffff00002374039au},
                    known{static_cast<std::uint64_t>(std::int64_t{-5}),
                          0xffff0000b105a59cu},
                    known{123456789, 0x452ac80430e8fbb7u}})
      EXPECT_EQ(vesk::integer_hash_mix(k.in), k.out) << k.in;
  }

  // Values worked out independently: mix(l) ^ mix(r ^ 0x9e3779b97f4a7c15).
  // Equal parts do not cancel, and swapped parts hash apart.
  TEST(ordered_pair_hash, known_values)
  {
    struct known
    {
      std::uint64_t l;
      std::uint64_t r;
      std::uint64_t out;
    };
    for (known k : {known{0, 0, 0xd7dace8d21a3b106u},
                    known{5, 5, 0xd7dace8bb3d666b9u},
                    known{1, 3, 0xd7dace8d776f1873u},
                    known{3, 1, 0xd7dace95c27b7057u},
                    known{0xffffffffffffffffu, 0, 0x6e13774402d7b29cu}})
      EXPECT_EQ(vesk::ordered_pair_hash(k.l, k.r), k.out)
        << k.l << ", " << k.r;
  }

  TEST(hash_functors, identity_and_pointer_spread)
  {
    EXPECT_EQ(vesk::identity_hash()(42), 42u);
    // Neighbouring 8-byte-aligned addresses land far apart.
    auto p = reinterpret_cast<const void*>(0x1000);
    auto q = reinterpret_cast<const void*>(0x1008);
    // A 64-bit product: no truncation to 32 bits.
    EXPECT_EQ(vesk::pointer_hash()(p), std::uint64_t{0x1000 / 8} * 2654435761u);
    EXPECT_EQ(vesk::pointer_hash()(q) - vesk::pointer_hash()(p), 2654435761u);
  }
}
