#pragma once

#include <cstddef>
#include <cstdint>

namespace vesk
{
  // Thomas Wang's integer mix on a 64-bit word (wrap-around arithmetic,
  // logical shifts).  Automata whose states combine several numbers hash
  // through it, so that neighbouring numbers spread over the buckets.
  inline std::uint64_t
  integer_hash_mix(std::uint64_t k)
  {
    k += ~(k << 15);
    k ^= (k >> 10);
    k += (k << 3);
    k ^= (k >> 6);
    k += ~(k << 11);
    k ^= (k >> 16);
    return k;
  }

  // The hash of an ordered pair whose parts hash to l and r.  Products
  // of an automaton with a copy of itself (or with a complement or a
  // reduced form of the same structure, all numbered from 0) pair equal
  // states along their whole search, so the combine must neither vanish
  // on equal parts nor be symmetric, as a plain XOR of the two mixes is.
  // The right part is mixed after flipping bits of a fixed odd word: the
  // mix is one-to-one, so mix(x) ^ mix(x ^ k) is never 0, and (a, b)
  // hashes as (b, a) only by chance.  Both parts still reach every bit of
  // the result, low bits included, which tables that take a hash modulo
  // their size use as they are (rotating one mix instead left the low
  // bits to the left part alone, the mix of a small number varying in its
  // low half).
  inline std::uint64_t
  ordered_pair_hash(std::uint64_t l, std::uint64_t r)
  {
    return integer_hash_mix(l) ^ integer_hash_mix(r ^ 0x9e3779b97f4a7c15u);
  }

  // Number labels of explicit automata hash to themselves.
  struct identity_hash
  {
    std::size_t
    operator()(int value) const
    {
      return static_cast<std::size_t>(value);
    }
  };

  // Heap addresses are multiples of 8: drop those bits before a
  // multiplicative (Knuth) spread.
  struct pointer_hash
  {
    std::size_t
    operator()(const void* p) const
    {
      return static_cast<std::size_t>(
        (reinterpret_cast<std::uintptr_t>(p) / 8) * std::uint64_t{2654435761u});
    }
  };
}
