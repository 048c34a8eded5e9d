/*
 * Tests bit vectors stored in 32-bit blocks: setting, clearing and reading bits, cloning, printing
 * bit 0 first as 0/1 text, and an FNV-1a style hash that ignores bits past the size. Arrays of
 * vectors made by make_bitvect_array are checked for aligned, separate vectors and for indexed
 * printing. Objects come from make_bitvect and make_bitvect_array and are released through
 * bitvect_deleter inside unique_ptrs. Death tests expect assertion failures for out-of-range
 * positions and indexes.
 */
#include "misc/bitvect.hh"
#include "support/death.hh"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

namespace
{
  struct bitvect_deleter
  {
    void operator()(vesk::bitvect* v) const { delete v; }
    void operator()(vesk::bitvect_array* a) const { delete a; }
  };
  using bitvect_ptr = std::unique_ptr<vesk::bitvect, bitvect_deleter>;
  using array_ptr = std::unique_ptr<vesk::bitvect_array, bitvect_deleter>;

  // Renders any streamable value through its operator<< to compare printed text.
  template <class T>
  std::string
  text_of(const T& x)
  {
    std::ostringstream os;
    os << x;
    return os.str();
  }
}

TEST(bitvect, empty_vector_still_has_a_block)
{
  bitvect_ptr v(vesk::make_bitvect(0));
  EXPECT_EQ(v->size(), 0u);
  // Even size 0 keeps one zero block.
  EXPECT_EQ(v->block_count(), 1u);
  EXPECT_EQ(v->block(0), 0u);
  EXPECT_EQ(text_of(*v), "");
  // An empty vector hashes to the FNV-1a 32-bit offset basis.
  EXPECT_EQ(v->hash(), 2166136261u);
}

TEST(bitvect, bits_blocks_and_clone)
{
  bitvect_ptr v(vesk::make_bitvect(33));
  EXPECT_EQ(v->block_count(), 2u);
  EXPECT_EQ(v->block(0), 0u);
  EXPECT_EQ(v->block(1), 0u);
  v->set(0);
  v->set(31);
  v->set(32);
  v->set(5);
  v->clear(5);
  // Bits 0 and 31 fill block 0 as 0x80000001; bit 32 is bit 0 of block 1; bit 5 was set then
  // cleared.
  EXPECT_EQ(v->block(0), 0x80000001u);
  EXPECT_EQ(v->block(1), 1u);

  bitvect_ptr c(v->clone());
  EXPECT_EQ(c->size(), 33u);
  EXPECT_EQ(c->block_count(), 2u);
  EXPECT_TRUE(c->get(0));
  EXPECT_TRUE(c->get(31));
  EXPECT_TRUE(c->get(32));
  EXPECT_FALSE(c->get(5));
  // 33 characters, bit 0 first: a 1, then zeros, then 1s for bits 31 and 32.
  EXPECT_EQ(text_of(*c), "100000000000000000000000000000011");
  EXPECT_EQ(c->hash(), v->hash());

  // The clone is a copy, not a view.
  c->clear(0);
  EXPECT_TRUE(v->get(0));
}

TEST(bitvect, hash)
{
  // Two zero blocks: the FNV-1a step of one zero, then the last block.
  bitvect_ptr z(vesk::make_bitvect(64));
  EXPECT_EQ(z->hash(), 0x050C5D1Fu);

  // Bits beyond the size never count.
  bitvect_ptr a(vesk::make_bitvect(33));
  bitvect_ptr b(vesk::make_bitvect(33));
  a->set(32);
  b->set(32);
  // block() gives a writable reference; these high bits lie past size 33 and must not change the
  // hash.
  b->block(1) |= 0xFFFFFF00u;
  EXPECT_EQ(a->hash(), b->hash());
  bitvect_ptr e(vesk::make_bitvect(0));
  // With size 0 every block bit is outside the vector, so the hash stays at the basis.
  e->block(0) = 0xFFFFFFFFu;
  EXPECT_EQ(e->hash(), 2166136261u);

  // In a full block every bit counts.
  bitvect_ptr zero(vesk::make_bitvect(32));
  // Each of the 32 single-bit vectors must hash differently from the all-zero one.
  for (std::size_t i = 0; i < 32; ++i)
    {
      bitvect_ptr one(vesk::make_bitvect(32));
      one->set(i);
      EXPECT_NE(one->hash(), zero->hash()) << i;
    }
  // Bits of an earlier block count too.
  bitvect_ptr early(vesk::make_bitvect(40));
  early->set(3);
  bitvect_ptr none(vesk::make_bitvect(40));
  EXPECT_NE(early->hash(), none->hash());
}

TEST(bitvect, printing)
{
  bitvect_ptr v(vesk::make_bitvect(5));
  v->set(0);
  v->set(2);
  EXPECT_EQ(text_of(*v), "10100");
}

TEST(bitvect_array, printing)
{
  struct
  {
    std::size_t vectors;
    std::size_t bits;
    std::string expected;
  } cases[] = {
    {0, 4, "empty\n"},
    {1, 2, "0: 00\n"},
    {3, 4, "0: 0000\n1: 0000\n2: 0000\n"},
    {11, 1, " 0: 0\n 1: 0\n 2: 0\n 3: 0\n 4: 0\n 5: 0\n 6: 0\n 7: 0\n"
            " 8: 0\n 9: 0\n10: 0\n"},
  };
  for (const auto& c : cases)
    {
      // An empty array prints "empty"; indexes are right-aligned to the widest one, so 11 vectors
      // pad 0..9 with a space.
      array_ptr a(vesk::make_bitvect_array(c.bits, c.vectors));
      EXPECT_EQ(a->size(), c.vectors);
      EXPECT_EQ(text_of(*a), c.expected);
    }
}

TEST(bitvect_array, vectors_are_aligned_and_separate)
{
  // One block a vector leaves the header plus blocks at an odd number of
  // words: every vector must still start aligned for its fields.
  for (std::size_t bits : {1u, 32u, 33u, 65u, 96u})
    {
      const std::size_t n = 5;
      array_ptr a(vesk::make_bitvect_array(bits, n));
      for (std::size_t i = 0; i < n; ++i)
        {
          vesk::bitvect& v = a->at(i);
          EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&v) % alignof(vesk::bitvect),
                    0u);
          EXPECT_EQ(v.size(), bits);
          // Each vector sets bit i % bits and its last bit, so a write spilling into a neighbour
          // would show in the check below.
          v.set(i % bits);
          v.set(bits - 1);
        }
      for (std::size_t i = 0; i < n; ++i)
        {
          const vesk::bitvect& v = a->at(i);
          for (std::size_t pos = 0; pos < bits; ++pos)
            EXPECT_EQ(v.get(pos), pos == i % bits || pos == bits - 1);
        }
      bitvect_ptr copy(a->at(2).clone());
      EXPECT_EQ(copy->hash(), a->at(2).hash());
      EXPECT_EQ(text_of(*copy), text_of(a->at(2)));
    }
  array_ptr b(vesk::make_bitvect_array(3, 2));
  b->at(1).set(1);
  // Printing a three-bit array: each line is the index, a colon and the bits.
  EXPECT_EQ(text_of(*b), "0: 000\n1: 010\n");
}

TEST(bitvect_death, position_out_of_range)
{
  bitvect_ptr v(vesk::make_bitvect(33));
  // Valid positions for size 33 are 0..32.
  EXPECT_DEATH(v->get(33),
               vesk::test::failed_assertion_in("bitvect.cc", "bitvect::get"));
  EXPECT_DEATH(v->set(40),
               vesk::test::failed_assertion_in("bitvect.cc", "bitvect::set"));
}

TEST(bitvect_death, index_out_of_range)
{
  array_ptr a(vesk::make_bitvect_array(8, 3));
  EXPECT_DEATH(a->at(3),
               vesk::test::failed_assertion_in("bitvect.cc",
                                               "bitvect_array::at"));
}
