#include "fasttgba/bitset.hh"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace vesk;

namespace
{
  using bits = std::vector<bool>;

  fast_bitset
  make(const bits& b)
  {
    fast_bitset r(b.size());
    for (std::size_t i = 0; i < b.size(); ++i)
      if (b[i])
        r.set(i);
    return r;
  }

  // Every query of s against the reference r.
  void
  expect_same(const fast_bitset& s, const bits& r)
  {
    ASSERT_EQ(s.size(), r.size());
    std::size_t n = static_cast<std::size_t>(std::count(r.begin(), r.end(),
                                                        true));
    EXPECT_EQ(s.count(), n);
    EXPECT_EQ(s.none(), n == 0);
    EXPECT_EQ(s.all(), n == r.size());
    std::size_t first = std::find(r.begin(), r.end(), true) - r.begin();
    EXPECT_EQ(s.find_first(), first == r.size() ? fast_bitset::npos : first);
    for (std::size_t i = 0; i < r.size(); ++i)
      EXPECT_EQ(s.test(i), r[i]) << i;
  }

  // size random bits, each set with probability 1 / one_in.
  bits
  random_bits(std::mt19937& gen, std::size_t size, unsigned one_in)
  {
    bits r(size);
    for (std::size_t i = 0; i < size; ++i)
      r[i] = gen() % one_in == 0;
    return r;
  }

  // The bit of r, clear beyond its size (shorter sets meet as if padded).
  bool
  at(const bits& r, std::size_t i)
  {
    return i < r.size() && r[i];
  }
}

TEST(fast_bitset, operations_agree_with_a_reference_around_the_inline_size)
{
  // Sets up to 64 bits live inside the set and are handled a word at a
  // time; larger ones on the heap.  Growing, shrinking and complementing
  // must leave no stray bit beyond the size for the word-wide operations
  // to see.
  const std::vector<std::size_t> sizes = {0, 1, 5, 31, 32, 33, 63, 64, 65, 100};
  std::mt19937 gen(11);
  for (int round = 0; round < 3000; ++round)
    {
      std::size_t size = sizes[gen() % sizes.size()];
      bits ra = random_bits(gen, size, 3);
      bits rb = random_bits(gen, size, 3);
      fast_bitset a = make(ra);
      fast_bitset b = make(rb);
      switch (gen() % 4)
        {
        case 0:
          {
            // Complement, then shrink or grow: the tail must stay clear.
            a = ~a;
            ra.flip();
            std::size_t to = sizes[gen() % sizes.size()];
            a.resize(to);
            ra.resize(to, false);
            b.resize(to);
            rb.resize(to, false);
            break;
          }
        case 1:
          a = ~a;
          ra.flip();
          break;
        default:
          break;
        }
      expect_same(a, ra);
      expect_same(b, rb);
      std::size_t n = ra.size();
      bits r_or(n), r_and(n), r_xor(n), r_minus(n);
      bool meet = false;
      for (std::size_t i = 0; i < n; ++i)
        {
          r_or[i] = ra[i] || rb[i];
          r_and[i] = ra[i] && rb[i];
          r_xor[i] = ra[i] != rb[i];
          r_minus[i] = ra[i] && !rb[i];
          meet = meet || (ra[i] && rb[i]);
        }
      fast_bitset x = a;
      expect_same(x |= b, r_or);
      x = a;
      expect_same(x &= b, r_and);
      x = a;
      expect_same(x ^= b, r_xor);
      x = a;
      expect_same(x -= b, r_minus);
      EXPECT_EQ(a.intersects(b), meet);
      EXPECT_EQ(a == b, ra == rb);
    }
}

TEST(fast_bitset, disjoint_unions_of_pairs_of_different_sizes)
{
  // A cube's two sets against another cube's, possibly built when the
  // table was smaller or larger: the shorter pair counts as padded.
  const std::vector<std::size_t> sizes = {0, 3, 32, 40, 64, 65, 90};
  std::mt19937 gen(5);
  for (int round = 0; round < 3000; ++round)
    {
      std::size_t na = sizes[gen() % sizes.size()];
      std::size_t nb = sizes[gen() % sizes.size()];
      bits at_ = random_bits(gen, na, 4), af = random_bits(gen, na, 4);
      bits bt = random_bits(gen, nb, 4), bf = random_bits(gen, nb, 4);
      bool clash = false;
      for (std::size_t i = 0; i < std::max(na, nb); ++i)
        clash = clash
          || ((at(at_, i) || at(bt, i)) && (at(af, i) || at(bf, i)));
      EXPECT_EQ(fast_bitset::disjoint_unions(make(at_), make(af), make(bt),
                                             make(bf)),
                !clash)
        << na << " " << nb;
    }
}

TEST(fast_bitset, moves_between_inline_and_heap_sets_leave_the_source_empty)
{
  // Sets up to 64 bits keep their blocks inside, larger ones a heap array:
  // a move takes whichever the source uses, whatever the target held, and
  // leaves the source an empty set that works as any other.
  const std::vector<std::size_t> sizes = {0, 5, 64, 65, 100};
  std::mt19937 gen(3);
  auto expect_empty_and_reusable = [&](fast_bitset& moved, std::size_t size) {
    EXPECT_EQ(moved.size(), 0u);
    EXPECT_TRUE(moved.none());
    EXPECT_EQ(moved.count(), 0u);
    EXPECT_EQ(moved.find_first(), fast_bitset::npos);
    EXPECT_TRUE(moved == fast_bitset());
    bits r = random_bits(gen, size, 2);
    moved = make(r);
    expect_same(moved, r);
  };
  for (std::size_t from : sizes)
    for (std::size_t to : sizes)
      {
        SCOPED_TRACE(std::to_string(from) + " -> " + std::to_string(to));
        bits r = random_bits(gen, from, 2);
        fast_bitset source = make(r);
        fast_bitset built(std::move(source));
        expect_same(built, r);
        expect_empty_and_reusable(source, to);

        fast_bitset target = make(random_bits(gen, to, 2));
        target = std::move(built);
        expect_same(target, r);
        expect_empty_and_reusable(built, to);
      }
  for (std::size_t size : sizes)
    {
      bits r = random_bits(gen, size, 2);
      fast_bitset s = make(r);
      fast_bitset& alias = s;
      s = std::move(alias);
      expect_same(s, r);
    }
}
