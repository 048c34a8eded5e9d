#include "misc/intvcomp.hh"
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
    words w;
    vesk::int_vector_compress(v, w);
    return w;
  }

  // Random vectors with the shapes the code cares about: small values,
  // long runs (also of 0 and 1), and values of every width.
  std::vector<int>
  random_values(std::mt19937& gen, std::size_t n)
  {
    std::vector<int> v;
    while (v.size() < n)
      {
        switch (gen() % 5)
          {
          case 0:
            v.push_back(gen() % 6);
            break;
          case 1:
            v.push_back(gen() % 22);
            break;
          case 2:
            v.push_back(static_cast<int>(gen()));
            break;
          default:
            {
              int value = gen() % 3 == 0 ? static_cast<int>(gen() % 2)
                                         : static_cast<int>(gen() % 40);
              v.insert(v.end(), gen() % 100, value);
            }
          }
      }
    v.resize(n);
    return v;
  }
}

TEST(intvcomp, known_codes)
{
  struct
  {
    std::vector<int> values;
    words code;
  } cases[] = {
    {{}, {}},
    {{0}, {0x00000000u}},
    {std::vector<int>(41, 0), {0xDF000000u}},      // 110 11111, 00
    {std::vector<int>(7, 9), {0x87680000u}},       // 100 0011, 101 101
    {{21}, {0x9E000000u}},                         // 100 1111
    {{22}, {0xE0000002u, 0xC0000000u}},            // 111 and 32 bits
    {{-5}, {0xFFFFFFFFu, 0x60000000u}},
    {{1, 1}, {0x48000000u}},                       // 010 010
    {{1, 1, 1}, {0x54800000u}},                    // 010 101 001
    {{0, 0, 0}, {0xA8000000u}},                    // 101 010 (run of 3 zeros)
    {{2, 5}, {0x63C00000u}},                       // 011 00, 011 11
  };
  for (const auto& c : cases)
    {
      EXPECT_EQ(encode(c.values), c.code);
      std::vector<int> back;
      vesk::int_vector_vector_decompress(c.code, back, c.values.size());
      EXPECT_EQ(back, c.values);
    }
}

TEST(intvcomp, word_boundaries)
{
  // Alternating 0 and 2: 00 then 011 00, seven bits a pair.  Many pairs
  // make codes straddle words at every offset.
  std::vector<int> v;
  for (int i = 0; i < 64; ++i)
    {
      v.push_back(0);
      v.push_back(2);
    }
  words w = encode(v);
  EXPECT_EQ(w.size(), (64 * 7 + 31) / 32u);
  std::vector<int> back;
  vesk::int_vector_vector_decompress(w, back, v.size());
  EXPECT_EQ(back, v);

  // Codes ending exactly at a word boundary add no padding word.
  std::vector<int> exact = {7};                  // 100 0001: 7 bits
  exact.insert(exact.end(), {1, 0, 1, 0, 1});   // 010 00 010 00 010: 13 bits
  exact.insert(exact.end(), {3, 4});            // 011 01, 011 10: 10 bits
  words we = encode(exact);                     // 7 + 13 + 10 = 30 bits
  EXPECT_EQ(we.size(), 1u);
  exact.push_back(0);                           // 32 bits exactly
  EXPECT_EQ(encode(exact).size(), 1u);
  exact.push_back(0);                           // 34 bits
  EXPECT_EQ(encode(exact).size(), 2u);
}

TEST(intvcomp, every_encoder_and_decoder_agree)
{
  std::mt19937 gen(12345);
  for (std::size_t n : {1u, 2u, 39u, 40u, 41u, 100u, 1000u, 5000u})
    {
      std::vector<int> v = random_values(gen, n);

      words w1 = encode(v);
      words w2 = vesk::int_array_compress(v.data(), v.size());
      std::vector<std::uint32_t> w3(w1.size());
      std::size_t w3_size = w3.size();
      vesk::int_array_array_compress(v.data(), v.size(), w3.data(), w3_size);
      EXPECT_EQ(w2, w1);
      EXPECT_EQ(w3_size, w1.size());
      EXPECT_EQ(w3, w1);

      std::vector<int> d1;
      vesk::int_vector_vector_decompress(w1, d1, n);
      EXPECT_EQ(d1, v);
      std::vector<int> d2(n);
      vesk::int_vector_array_decompress(w1, d2.data(), n);
      EXPECT_EQ(d2, v);
      std::vector<int> d3(n);
      vesk::int_array_array_decompress(w1.data(), w1.size(), d3.data(), n);
      EXPECT_EQ(d3, v);
    }
}

TEST(intvcomp, compress_appends_and_decompress_appends)
{
  words w = {0xDEADBEEFu};
  vesk::int_vector_compress({0}, w);
  EXPECT_EQ(w, (words{0xDEADBEEFu, 0u}));

  std::vector<int> out = {42};
  vesk::int_vector_vector_decompress({0x48000000u}, out, 2);
  EXPECT_EQ(out, (std::vector<int>{42, 1, 1}));
}

TEST(intvcomp, decoders_stay_inside_their_buffers)
{
  // A run of 40 decoded into a buffer of 10: the repetition stops at the
  // requested count (the sanitizer catches a write past the buffer).
  words w = encode(std::vector<int>(41, 0));
  std::vector<int> small(10, -1);
  vesk::int_array_array_decompress(w.data(), w.size(), small.data(), 10);
  EXPECT_EQ(small, std::vector<int>(10, 0));

  // Asking for more values than the words hold reads zeros, never memory
  // beyond the words.
  words one = encode({7});
  std::vector<int> more(4, -1);
  vesk::int_vector_array_decompress(one, more.data(), 4);
  EXPECT_EQ(more, (std::vector<int>{7, 0, 0, 0}));
}

TEST(intvcomp_death, bounded_encoder_out_of_room)
{
  std::vector<int> v = {22};            // needs two words
  std::vector<std::uint32_t> dest(1);
  std::size_t size = dest.size();
  EXPECT_DEATH(vesk::int_array_array_compress(v.data(), v.size(),
                                              dest.data(), size),
               vesk::test::failed_assertion_in("intvcomp.cc",
                                               "bounded_sink::operator"));
}
