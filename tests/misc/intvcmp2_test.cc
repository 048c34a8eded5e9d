/*
 * Tests int_array_array_compress2 and int_array_array_decompress2, which pack non-negative ints up
 * to 268435455 (28 bits) into 32-bit words whose top bits select how the word is laid out. encode
 * gives one spare word of room and trims to the size the encoder reports; decode prefills -1 and
 * trims to the count written. Known codes pin the exact words for each layout, round trips cover
 * every value width, and death tests check the value bound and an output buffer that runs out of
 * room.
 */
#include "misc/intvcmp2.hh"
#include "support/death.hh"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace
{
  using words = std::vector<std::uint32_t>;

  words
  encode(const std::vector<int>& v)
  {
    // Never more words than values.
    words w(v.size() + 1);
    // size is in/out: the room available going in, the number of words written coming out.
    std::size_t size = w.size();
    vesk::int_array_array_compress2(v.data(), v.size(), w.data(), size);
    w.resize(size);
    return w;
  }

  std::vector<int>
  decode(const words& w, std::size_t capacity)
  {
    // -1 marks slots the decoder never wrote.
    std::vector<int> v(capacity, -1);
    std::size_t size = capacity;
    vesk::int_array_array_decompress2(w.data(), w.size(), v.data(), size);
    v.resize(size);
    return v;
  }
}

TEST(intvcmp2, known_codes)
{
  std::vector<int> thirty_ones(30, 1);
  std::vector<int> mixed30;
  for (int i = 0; i < 30; ++i)
    mixed30.push_back(i % 3 == 0);
  struct
  {
    std::vector<int> values;
    words code;
  } cases[] = {
    {{}, {}},
    {thirty_ones, {0x3FFFFFFFu}},
    {mixed30, {0x24924924u}},
    // Five values below 32: a partial kind-2 word, sixth slot zero.
    {{1, 2, 3, 4, 31}, {0x80000000u | 1u << 25 | 2u << 20 | 3u << 15
                        | 4u << 10 | 31u << 5}},
    // Three values left at the end: exactly one kind-4 word.
    {{1, 2, 100}, {0xD0040464u}},
    // 200 needs 9 bits while five values are pending: the first four go
    // out in a 7-bit word, the last two fill a 14-bit word.
    {{1, 1, 1, 1, 1, 200},
     {0xC0000000u | 1u << 21 | 1u << 14 | 1u << 7 | 1u,
      0xE0000000u | 1u << 14 | 200u}},
    {{268435455}, {0xFFFFFFFFu}},
    {{7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 1}, {0x7FFFFFFFu, 0xF0000001u}},
  };
  for (const auto& c : cases)
    {
      EXPECT_EQ(encode(c.values), c.code);
      EXPECT_EQ(decode(c.code, c.values.size()), c.values);
    }
}

TEST(intvcmp2, padding_slots_are_written_only_while_there_is_room)
{
  words w = encode({1, 2, 3, 4, 31});
  ASSERT_EQ(w.size(), 1u);
  // Room for six slots lets the zero padding slot be written; smaller capacities cut the output at
  // that count, and 0 writes nothing.
  EXPECT_EQ(decode(w, 6), (std::vector<int>{1, 2, 3, 4, 31, 0}));
  // A buffer sized to the encoded count gets exactly the values: the
  // sanitizer would catch the padding slot written past it.
  EXPECT_EQ(decode(w, 5), (std::vector<int>{1, 2, 3, 4, 31}));
  EXPECT_EQ(decode(w, 2), (std::vector<int>{1, 2}));
  EXPECT_EQ(decode(w, 0), std::vector<int>{});
}

TEST(intvcmp2, round_trips)
{
  std::mt19937 gen(777);
  // Limits of 1, 3, 5, 7, 9, 14 and 28 bits.
  const std::uint32_t widths[] = {1, 7, 31, 127, 511, 16383, 268435455};
  for (std::size_t n : {1u, 2u, 3u, 5u, 11u, 29u, 30u, 31u, 1000u})
    for (int shape = 0; shape < 4; ++shape)
      {
        std::vector<int> v;
        for (std::size_t i = 0; i < n; ++i)
          {
            // Shapes 0 to 2 use one width for the whole vector; shape 3 picks a width for each
            // value.
            std::uint32_t limit = shape == 3 ? widths[gen() % 7] : widths[shape];
            v.push_back(static_cast<int>(gen() % (std::uint64_t(limit) + 1)));
          }
        words w = encode(v);
        // The encoding must never take more words than there are values.
        EXPECT_LE(w.size(), v.size());
        EXPECT_EQ(decode(w, v.size()), v);
      }
}

TEST(intvcmp2_death, value_above_28_bits)
{
  // One past the largest allowed value.
  std::vector<int> v = {268435456};
  words w(2);
  std::size_t size = w.size();
  EXPECT_DEATH(vesk::int_array_array_compress2(v.data(), v.size(), w.data(),
                                               size),
               vesk::test::failed_assertion(
                 "intvcmp2.cc", "value <= int_compress2_max_value"));
}

TEST(intvcmp2_death, negative_value)
{
  // A negative value trips the same bound check as an oversized one.
  std::vector<int> v = {-1};
  words w(2);
  std::size_t size = w.size();
  EXPECT_DEATH(vesk::int_array_array_compress2(v.data(), v.size(), w.data(),
                                               size),
               vesk::test::failed_assertion(
                 "intvcmp2.cc", "value <= int_compress2_max_value"));
}

TEST(intvcmp2_death, bounded_encoder_out_of_room)
{
  // Five 7-bit values need more than the single word provided, so the packer's room check fails.
  std::vector<int> v = {100, 100, 100, 100, 100};
  words w(1);
  std::size_t size = w.size();
  EXPECT_DEATH(vesk::int_array_array_compress2(v.data(), v.size(), w.data(),
                                               size),
               vesk::test::failed_assertion_in("intvcmp2.cc", "packer::emit"));
}
