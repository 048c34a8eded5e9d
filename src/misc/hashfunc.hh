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
