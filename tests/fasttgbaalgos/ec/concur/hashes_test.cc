/*
 * Pins the hash functions to fixed reference values: the three MurmurHash3 forms, with inputs
 * covering every tail length class, the byte order of a key word, three byte hashes and the
 * integer hashes and mixer. Each test walks a table of inputs and expected outputs, so a change to
 * any hash's arithmetic, seed handling or tail treatment fails here.
 */
#include "fasttgbaalgos/ec/concur/hashes.hh"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace
{
  using namespace vesk;

  int
  size(const std::string& s)
  {
    return static_cast<int>(s.size());
  }

  const std::string fox = "The quick brown fox jumps over the lazy dog";

  // Published values of the three MurmurHash3 forms, every tail length
  // class included (0, 1, 3, 13, 15, 16 and 17 bytes).
  TEST(murmur3, published_values)
  {
    struct known
    {
      std::string in;
      std::uint32_t seed;
      std::uint32_t x86_32;
      std::uint32_t x86_128[4];
      std::uint64_t x64_128[2];
    };
    // The empty input with seed 0 hashes to 0 in all three forms.
    const known table[] = {
      {"", 0, 0, {0, 0, 0, 0}, {0, 0}},
      {"a", 0, 0x3c2569b2,
       {0xa794933c, 0x5556b01b, 0x5556b01b, 0x5556b01b},
       {0x85555565f6597889, 0xe6b53a48510e895a}},
      {"abc", 0, 0xb3dd93fa,
       {0x75cdc6d1, 0xa2b006a5, 0xa2b006a5, 0xa2b006a5},
       {0xb4963f3f3fad7867, 0x3ba2744126ca2d52}},
      {"Hello, world!", 0x9747b28c, 0x24884cba,
       {0x756d5460, 0xbb872216, 0xb7d48b7c, 0x53c8c636},
       {0xedc485d662a8392e, 0xf85e7e7631d576ba}},
      {fox, 0, 0x2e4ff723,
       {0x2f1583c3, 0xecee2c67, 0x5d7bf66c, 0xe5e91d2c},
       {0xe34bbc7bbc071b6c, 0x7a433ca9c49a9347}},
      {fox, 0x9747b28c, 0x2fa826cd,
       {0x8ad4d55e, 0x4cb86171, 0x8ea73a9c, 0xcdb6793e},
       {0x738a7f3bd2633121, 0xf94573727ec016e5}},
      {"0123456789abcdef", 1, 0x5394bde2,
       {0x7e461b4e, 0x18cc75b9, 0xc7493938, 0xf88f1c82},
       {0xfdff0577812ebb41, 0x12c6078b2336aae6}},
      {"0123456789abcdef0", 1, 0x5ac8eef2,
       {0x7932d088, 0xc1b3447d, 0x85be341d, 0x031dd6f3},
       {0xd77eb7aacdec39b2, 0xc40f257144e83a3a}},
      {"0123456789abcde", 42, 0x3cf4b72f,
       {0x0deb3ee2, 0xdcf42536, 0x709a7c5f, 0x5723ff6e},
       {0x84688acce2e6963d, 0xc124ca1ee8c6bee7}},
    };
    for (const known& k : table)
      {
        SCOPED_TRACE(k.in);
        EXPECT_EQ(murmur3_x86_32(k.in.data(), size(k.in), k.seed), k.x86_32);
        std::uint32_t out = 0;
        // The four-argument form also writes its result through the last pointer.
        EXPECT_EQ(murmur3_x86_32(k.in.data(), size(k.in), k.seed, &out),
                  k.x86_32);
        EXPECT_EQ(out, k.x86_32);
        std::uint32_t h4[4];
        // The 128-bit forms write four 32-bit or two 64-bit words into the caller's array.
        murmur3_x86_128(k.in.data(), size(k.in), k.seed, h4);
        for (int i = 0; i < 4; ++i)
          EXPECT_EQ(h4[i], k.x86_128[i]) << i;
        std::uint64_t h2[2];
        murmur3_x64_128(k.in.data(), size(k.in), k.seed, h2);
        EXPECT_EQ(h2[0], k.x64_128[0]);
        EXPECT_EQ(h2[1], k.x64_128[1]);
      }
  }

  // The table's default hash: the 8 bytes of a key word, low byte first.
  TEST(murmur3, key_word_bytes)
  {
    std::uint64_t key = 0x0000123456789abc;
    const unsigned char bytes[8] = {0xbc, 0x9a, 0x78, 0x56, 0x34, 0x12, 0, 0};
    // On a little-endian host the word's bytes in memory are exactly the array, low byte first.
    EXPECT_EQ(murmur3_x86_32(&key, 8, 0), murmur3_x86_32(bytes, 8, 0));
  }

  TEST(byte_hashes, reference_values)
  {
    EXPECT_EQ(one_at_a_time_hash("a", 1, 0), 0xca2e9442u);
    EXPECT_EQ(one_at_a_time_hash(fox.data(), size(fox), 0), 0x519e91f5u);

    struct known
    {
      std::string in;
      std::uint32_t initial;
      std::uint32_t hash;
    };
    // High bytes in the tail are taken unsigned.
    for (const known& k : {known{"a", 1, 0x115ea782}, known{"abc", 3, 0xd2be198a},
                           known{"hello", 5, 0xb09dc87b},
                           known{"\xff\xfe\x80", 0, 0x5b21ed17},
                           known{"abcd", 7, 0x470322c2},
                           known{fox, 43, 0x05bf7ce3}})
      EXPECT_EQ(superfast_hash(k.in.data(), size(k.in), k.initial), k.hash)
        << k.in;
    // Null data, a zero length or a negative length give 0 whatever the initial value.
    EXPECT_EQ(superfast_hash(nullptr, 4, 1), 0u);
    EXPECT_EQ(superfast_hash("abc", 0, 1), 0u);
    EXPECT_EQ(superfast_hash("abc", -3, 1), 0u);

    struct known64
    {
      std::string in;
      std::uint64_t seed;
      std::uint64_t hash;
    };
    // Includes the empty string, and high bytes at the tail of the last input.
    for (const known64& k : {known64{"", 0, 0},
                             known64{"a", 0, 0x071717d2d36b6b11},
                             known64{"abcdefgh", 1, 0xf65afeaec8664640},
                             known64{fox, 0x1234, 0xf38241f13ae451df},
                             known64{"\xff\x80\x7f", 0, 0x55087a61e5333668}})
      EXPECT_EQ(murmur2_64a(k.in.data(), size(k.in), k.seed), k.hash) << k.in;
  }

  TEST(integer_hashes, reference_values)
  {
    // 0 maps to 0, so a zero key keeps a zero hash.
    EXPECT_EQ(jenkins_int_hash(0), 0u);
    EXPECT_EQ(jenkins_int_hash(1), 0xaf227bb7u);
    EXPECT_EQ(jenkins_int_hash(0xdeadbeef), 0x688cd63eu);
    EXPECT_EQ(jenkins_int_hash(0xffffffff), 0x047d84dfu);

    // Negative inputs and extremes: arithmetic shifts, wrapping products.
    struct known
    {
      std::int64_t in;
      std::int64_t out;
    };
    // wang_hash64 takes and returns signed words, so negative inputs and both extremes are
    // covered.
    for (known k : {known{0, 0}, known{1, 6614235796240398542},
                    known{-1, 6614246905173314819},
                    known{123456789, -1864789099685094664},
                    known{INT64_MIN, 4316648529147585864},
                    known{INT64_MAX, -9102528624353286089}})
      EXPECT_EQ(wang_hash64(k.in), k.out) << k.in;

    // The mix of three zeros is zero.
    EXPECT_EQ(jenkins_mix(0, 0, 0), 0u);
    EXPECT_EQ(jenkins_mix(1, 2, 3), 0x07ddfcd2u);
    EXPECT_EQ(jenkins_mix(0xdeadbeef, 0x9e3779b9, 0xffffffff), 0x16fc70a8u);
  }
}
