/*
 * Hash functions over byte strings and single integers, with no shared state. Every multi-byte
 * read goes through read16, read32 and read64, which assemble bytes one at a time in little-endian
 * order, so results do not depend on host byte order or on the alignment of data. The block forms
 * mix whole blocks in a loop, fold the leftover bytes in through tail_word, mix in the length and
 * end with an avalanche step.
 */
#include "fasttgbaalgos/ec/concur/hashes.hh"

#include <algorithm>
#include <bit>
#include <cstddef>

namespace vesk
{
  namespace
  {
    using bytes = const unsigned char*;

    std::uint32_t
    read32(bytes p)
    {
      // Byte 0 is least significant: bytes {0x01, 0x02, 0x03, 0x04} read as 0x04030201.
      return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8
             | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
    }

    std::uint64_t
    read64(bytes p)
    {
      return std::uint64_t{read32(p)} | std::uint64_t{read32(p + 4)} << 32;
    }

    std::uint32_t
    read16(bytes p)
    {
      return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8;
    }

    // Tail bytes first..last read as a little-endian number.
    std::uint64_t
    tail_word(bytes tail, int first, int last)
    {
      std::uint64_t k = 0;
      // Walking from last down to first puts tail[first] in the low byte: bytes {0x01, 0x02, 0x03}
      // with first 0 and last 2 give 0x030201.
      for (int i = last; i >= first; --i)
        k = k << 8 | tail[i];
      return k;
    }

    std::uint32_t
    fmix32(std::uint32_t h)
    {
      h ^= h >> 16;
      h *= 0x85ebca6bu;
      h ^= h >> 13;
      h *= 0xc2b2ae35u;
      h ^= h >> 16;
      return h;
    }

    // The block step shared by every MurmurHash3 form.
    template <class word>
    word
    mix_k(word k, word c1, word c2, int r)
    {
      k *= c1;
      k = std::rotl(k, r);
      return k * c2;
    }
  }

  std::uint64_t
  murmur3_fmix64(std::uint64_t k)
  {
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdu;
    k ^= k >> 33;
    k *= 0xc4ceb9fe1a85ec53u;
    k ^= k >> 33;
    return k;
  }

  std::uint32_t
  murmur3_x86_32(const void* data, int length, std::uint32_t seed)
  {
    constexpr std::uint32_t c1 = 0xcc9e2d51u;
    constexpr std::uint32_t c2 = 0x1b873593u;
    auto p = static_cast<bytes>(data);
    int blocks = length / 4;
    std::uint32_t h = seed;
    for (int i = 0; i < blocks; ++i)
      {
        h ^= mix_k<std::uint32_t>(read32(p + 4 * i), c1, c2, 15);
        h = std::rotl(h, 13);
        h = h * 5 + 0xe6546b64u;
      }
    // length & 3 is the leftover count; 7 bytes give one block and a 3-byte tail read as one word.
    // The tail word gets the block mixing but not the rotate-and-add step.
    if (int rest = length & 3)
      h ^= mix_k<std::uint32_t>(static_cast<std::uint32_t>(
                     tail_word(p + 4 * blocks, 0, rest - 1)),
                   c1, c2, 15);
    // Without the length, a 1-byte tail {0x01} and a 2-byte tail {0x01, 0x00} would give the same
    // tail word and the same hash.
    h ^= static_cast<std::uint32_t>(length);
    return fmix32(h);
  }

  std::uint32_t
  murmur3_x86_32(const void* data, int length, std::uint32_t seed,
                 std::uint32_t* out)
  {
    // out must point to writable storage; the same value is stored there and returned.
    std::uint32_t h = murmur3_x86_32(data, length, seed);
    *out = h;
    return h;
  }

  void
  murmur3_x86_128(const void* data, int length, std::uint32_t seed,
                  std::uint32_t out[4])
  {
    constexpr std::uint32_t c[4] = {0x239b961bu, 0xab0e9789u, 0x38b34ae5u,
                                    0xa1e38b93u};
    constexpr int rk[4] = {15, 16, 17, 18};
    constexpr int rh[4] = {19, 17, 15, 13};
    constexpr std::uint32_t add[4] = {0x561ccd1bu, 0x0bcaa747u, 0x96cd1c35u,
                                      0x32ac3b17u};
    auto p = static_cast<bytes>(data);
    int blocks = length / 16;
    std::uint32_t h[4] = {seed, seed, seed, seed};
    // Each of the four lanes mixes its own 4-byte word of the block with its own constants and
    // rotation, then adds lane (j + 1) % 4. So lane 3 takes lane 0 as already updated in this same
    // block.
    for (int i = 0; i < blocks; ++i)
      for (int j = 0; j < 4; ++j)
        {
          h[j] ^= mix_k<std::uint32_t>(read32(p + 16 * i + 4 * j), c[j], c[(j + 1) % 4],
                          rk[j]);
          h[j] = std::rotl(h[j], rh[j]);
          h[j] += h[(j + 1) % 4];
          h[j] = h[j] * 5 + add[j];
        }
    bytes tail = p + 16 * blocks;
    int rest = length & 15;
    // Lane j takes tail bytes 4j up to min(rest, 4j + 4) - 1. With rest 9, lane 2 gets byte 8
    // alone, lane 1 bytes 4 to 7, lane 0 bytes 0 to 3, and lane 3 nothing.
    for (int j = 3; j >= 0; --j)
      if (rest > 4 * j)
        h[j] ^= mix_k<std::uint32_t>(static_cast<std::uint32_t>(
                          tail_word(tail, 4 * j, std::min(rest, 4 * j + 4) - 1)),
                        c[j], c[(j + 1) % 4], rk[j]);
    for (std::uint32_t& x : h)
      x ^= static_cast<std::uint32_t>(length);
    // The two sum passes on each side of fmix32 make every lane depend on all four: h[0] gathers
    // the other lanes, then each lane adds the new h[0].
    for (int j = 1; j < 4; ++j)
      h[0] += h[j];
    for (int j = 1; j < 4; ++j)
      h[j] += h[0];
    for (std::uint32_t& x : h)
      x = fmix32(x);
    for (int j = 1; j < 4; ++j)
      h[0] += h[j];
    for (int j = 1; j < 4; ++j)
      h[j] += h[0];
    for (int j = 0; j < 4; ++j)
      out[j] = h[j];
  }

  void
  murmur3_x64_128(const void* data, int length, std::uint32_t seed,
                  std::uint64_t out[2])
  {
    constexpr std::uint64_t c1 = 0x87c37b91114253d5u;
    constexpr std::uint64_t c2 = 0x4cf5ad432745937fu;
    auto p = static_cast<bytes>(data);
    int blocks = length / 16;
    std::uint64_t h1 = seed;
    std::uint64_t h2 = seed;
    // Each 16-byte block feeds its low 8 bytes to h1 and its high 8 to h2 with the constant pair
    // swapped; h1 adds h2 before h2 adds the updated h1.
    for (int i = 0; i < blocks; ++i)
      {
        h1 ^= mix_k<std::uint64_t>(read64(p + 16 * i), c1, c2, 31);
        h1 = std::rotl(h1, 27);
        h1 += h2;
        h1 = h1 * 5 + 0x52dce729u;
        h2 ^= mix_k<std::uint64_t>(read64(p + 16 * i + 8), c2, c1, 33);
        h2 = std::rotl(h2, 31);
        h2 += h1;
        h2 = h2 * 5 + 0x38495ab5u;
      }
    bytes tail = p + 16 * blocks;
    int rest = length & 15;
    // With rest 10, h2 takes tail bytes 8 and 9 and h1 takes bytes 0 to 7; with rest 5, only h1
    // changes.
    if (rest > 8)
      h2 ^= mix_k<std::uint64_t>(tail_word(tail, 8, rest - 1), c2, c1, 33);
    if (rest > 0)
      h1 ^= mix_k<std::uint64_t>(tail_word(tail, 0, std::min(rest, 8) - 1), c1, c2, 31);
    h1 ^= static_cast<std::uint64_t>(length);
    h2 ^= static_cast<std::uint64_t>(length);
    h1 += h2;
    h2 += h1;
    h1 = murmur3_fmix64(h1);
    h2 = murmur3_fmix64(h2);
    h1 += h2;
    h2 += h1;
    out[0] = h1;
    out[1] = h2;
  }

  std::uint64_t
  murmur2_64a(const void* data, int length, std::uint64_t seed)
  {
    constexpr std::uint64_t m = 0xc6a4a7935bd1e995u;
    constexpr int r = 47;
    auto p = static_cast<bytes>(data);
    std::uint64_t h = seed ^ (static_cast<std::uint64_t>(length) * m);
    int blocks = length / 8;
    for (int i = 0; i < blocks; ++i)
      {
        std::uint64_t k = read64(p + 8 * i);
        k *= m;
        k ^= k >> r;
        k *= m;
        h ^= k;
        h *= m;
      }
    if (int rest = length & 7)
      {
        h ^= tail_word(p + 8 * blocks, 0, rest - 1);
        h *= m;
      }
    h ^= h >> r;
    h *= m;
    h ^= h >> r;
    return h;
  }

  std::uint32_t
  superfast_hash(const void* data, int length, std::uint32_t initial)
  {
    // Null data, or a length of 0 or less, yields 0 whatever initial is.
    if (!data || length <= 0)
      return 0;
    auto p = static_cast<bytes>(data);
    std::uint32_t hash = initial;
    int rest = length & 3;
    for (int n = length >> 2; n > 0; --n, p += 4)
      {
        hash += read16(p);
        std::uint32_t tmp = (read16(p + 2) << 11) ^ hash;
        hash = (hash << 16) ^ tmp;
        hash += hash >> 11;
      }
    // Each count of 1 to 3 leftover bytes gets its own shift pattern; case 3 reads bytes 0 and 1
    // as a 16-bit value and byte 2 alone.
    switch (rest)
      {
      case 3:
        hash += read16(p);
        hash ^= hash << 16;
        hash ^= std::uint32_t{p[2]} << 18;
        hash += hash >> 11;
        break;
      case 2:
        hash += read16(p);
        hash ^= hash << 11;
        hash += hash >> 17;
        break;
      case 1:
        hash += p[0];
        hash ^= hash << 10;
        hash += hash >> 1;
        break;
      }
    hash ^= hash << 3;
    hash += hash >> 5;
    hash ^= hash << 4;
    hash += hash >> 17;
    hash ^= hash << 25;
    hash += hash >> 6;
    return hash;
  }

  std::uint32_t
  one_at_a_time_hash(const void* data, int length, std::uint32_t initial)
  {
    auto p = static_cast<bytes>(data);
    std::uint32_t h = initial;
    // Bytes are taken one at a time, so there is no tail case; a length of 0 applies only the
    // final three steps to initial.
    for (int i = 0; i < length; ++i)
      {
        h += p[i];
        h += h << 10;
        h ^= h >> 6;
      }
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    return h;
  }

  std::uint32_t
  jenkins_int_hash(std::uint32_t x)
  {
    x += x << 12;
    x ^= x >> 22;
    x += x << 4;
    x ^= x >> 9;
    x += x << 10;
    x ^= x >> 2;
    x += x << 7;
    x ^= x >> 12;
    return x;
  }

  std::int64_t
  wang_hash64(std::int64_t x)
  {
    // Products and sums wrap round in unsigned arithmetic; the right shifts
    // are arithmetic, on the signed value.
    auto u = static_cast<std::uint64_t>(x);
    // sar shifts the signed value, so copies of the sign bit fill in from the left and a negative
    // x spreads its sign into the low bits.
    auto sar = [](std::uint64_t v, int n) {
      return static_cast<std::uint64_t>(static_cast<std::int64_t>(v) >> n);
    };
    u = ~u + (u << 21);
    u ^= sar(u, 24);
    u *= 265;
    u ^= sar(u, 14);
    u *= 21;
    u ^= sar(u, 28);
    u += u << 31;
    return static_cast<std::int64_t>(u);
  }

  std::uint32_t
  jenkins_mix(std::uint32_t a, std::uint32_t b, std::uint32_t c)
  {
    a = (a - b - c) ^ (c >> 13);
    b = (b - c - a) ^ (a << 8);
    c = (c - a - b) ^ (b >> 13);
    a = (a - b - c) ^ (c >> 12);
    b = (b - c - a) ^ (a << 16);
    c = (c - a - b) ^ (b >> 5);
    return (c - a - b) ^ (b >> 15);
  }
}
