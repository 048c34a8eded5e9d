#pragma once

#include <cstdint>

namespace vesk
{
  // MurmurHash3 x86_32 (the published 32-bit form), blocks read
  // little-endian.  The lock-free table hashes the 8 bytes of a key with
  // it (seed 0) when its key traits give no hash.
  std::uint32_t murmur3_x86_32(const void* data, int length,
                               std::uint32_t seed);
  // The same, also storing the hash through out.
  std::uint32_t murmur3_x86_32(const void* data, int length,
                               std::uint32_t seed, std::uint32_t* out);

  // The 64-bit finalizer of MurmurHash3: every bit of the result depends
  // on every bit of k.
  std::uint64_t murmur3_fmix64(std::uint64_t k);

  // The published 128-bit MurmurHash3 variants: out receives four 32-bit
  // words h1..h4 (x86) or two 64-bit words h1, h2 (x64).
  void murmur3_x86_128(const void* data, int length, std::uint32_t seed,
                       std::uint32_t out[4]);
  void murmur3_x64_128(const void* data, int length, std::uint32_t seed,
                       std::uint64_t out[2]);

  // MurmurHash64A.
  std::uint64_t murmur2_64a(const void* data, int length, std::uint64_t seed);

  // SuperFastHash started from initial instead of the length; 0 for a null
  // pointer or a length of 0 or less.  Tail bytes are taken unsigned.
  std::uint32_t superfast_hash(const void* data, int length,
                               std::uint32_t initial);

  // Bob Jenkins' one-at-a-time hash started from initial.
  std::uint32_t one_at_a_time_hash(const void* data, int length,
                                   std::uint32_t initial);

  // Bob Jenkins' 32-bit integer hash.
  std::uint32_t jenkins_int_hash(std::uint32_t x);

  // Thomas Wang's 64-bit integer hash with arithmetic right shifts.
  std::int64_t wang_hash64(std::int64_t x);

  // Bob Jenkins' 96-bit mix, returning the final c.
  std::uint32_t jenkins_mix(std::uint32_t a, std::uint32_t b, std::uint32_t c);
}
