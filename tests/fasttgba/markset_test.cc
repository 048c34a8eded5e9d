/*
 * Tests acc_dict, which gives each acceptance name an id, and markset, a set of those ids tied to
 * a dict. The checks cover text forms, fullness as the dict grows, conversion to and from a
 * machine word, and set operations between sets made at different dict sizes. They also check the
 * assertions that fire on out-of-range marks. The helpers build a dict from names, a set from ids,
 * and read a set back as a 64-bit mask.
 */
#include "fasttgba/acc_dict.hh"
#include "fasttgba/markset.hh"
#include "support/death.hh"
#include "support/fast_automata.hh"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using namespace vesk;

namespace
{
  // Names are registered in order, so fresh names get ids 0, 1, 2 and so on.
  acc_dict&
  table(acc_dict& d, const std::vector<std::string>& names)
  {
    for (const std::string& n : names)
      d.register_name(n);
    return d;
  }

  // The set is made at the dict's current size, then each listed id is included.
  markset
  marks(const acc_dict& d, const std::vector<int>& ms)
  {
    markset m(d);
    for (int i : ms)
      m.include_mark(i);
    return m;
  }

  // A mark set as a mask; bits beyond size are clear.
  std::uint64_t
  mask_of(const markset& m)
  {
    // Reads is_marked for every id below size; the tests keep sizes at 40 or below, so the shift
    // stays within the 64-bit mask.
    std::uint64_t r = 0;
    for (std::size_t i = 0; i < m.size(); ++i)
      if (m.is_marked(int(i)))
        r |= std::uint64_t(1) << i;
    return r;
  }
}

TEST(acc_dict, registering_twice_returns_the_first_id)
{
  acc_dict d;
  EXPECT_TRUE(d.empty());
  EXPECT_EQ(d.register_name("P"), 0);
  EXPECT_EQ(d.register_name("Q"), 1);
  // A duplicate name returns its first id and adds nothing, so the size stays 2.
  EXPECT_EQ(d.register_name("P"), 0);
  EXPECT_EQ(d.size(), 2u);
  EXPECT_EQ(d.name_of(1), "Q");
  // Id 2 lies past the last registered name and fails the assertion.
  EXPECT_DEATH(d.name_of(2), test::failed_assertion("acc_dict.cc", "false"));
}

TEST(markset, texts)
{
  struct text_case
  {
    std::vector<std::string> names;
    std::vector<int> set;
    std::string text;
  };
  // A one-mark dict prints its mark as "[1] "; larger dicts print "id[name] " for each mark; an
  // empty set prints "".
  const std::vector<text_case> cases = {
    {{}, {}, ""},
    {{"A"}, {0}, "[1] "},
    {{"A"}, {}, ""},
    {{"A", "B"}, {1}, "1[B] "},
    {{"P", "Q", "R"}, {0, 2}, "0[P] 2[R] "},
    {{"P", "Q", "R"}, {}, ""},
  };
  for (const text_case& c : cases)
    {
      acc_dict d;
      table(d, c.names);
      EXPECT_EQ(marks(d, c.set).marks_to_string(), c.text) << c.text;
    }
}

TEST(markset, full_sets_follow_the_table)
{
  acc_dict d;
  // With no mark at all, even the empty set is full.
  EXPECT_TRUE(markset(d).all());
  d.register_name("A");
  d.register_name("B");
  markset m = marks(d, {0, 1});
  EXPECT_TRUE(m.all());
  EXPECT_FALSE(marks(d, {1}).all());
  // A set built before the table grew is never full afterwards.
  d.register_name("C");
  // m holds 2 of the 3 marks now, so it is not full, while its count stays 2.
  EXPECT_FALSE(m.all());
  EXPECT_EQ(m.count(), 2u);
}

TEST(markset, full_sets_across_block_boundaries)
{
  // Tables of 0 to 70 marks: the full set, each set missing one mark, and
  // sets made before the table's last marks were added.
  acc_dict d;
  // Sizes 0 to 70 run past 64 marks.
  for (int size = 0; size <= 70; ++size)
    {
      markset full(d);
      for (int i = 0; i < size; ++i)
        full.include_mark(i);
      EXPECT_TRUE(full.all()) << size;
      for (int missing = 0; missing < size; ++missing)
        {
          markset m = full;
          m.exclude_mark(missing);
          EXPECT_FALSE(m.all()) << size << " without " << missing;
        }
      // The dict grows after the checks, so full now lacks the newest mark.
      d.register_name(test::numbered("m", size));
      EXPECT_EQ(full.all(), false) << "grown past " << size;
    }
}

TEST(markset, words)
{
  acc_dict d;
  table(d, {"a", "b", "c", "d"});
  // Marks 0 and 3 give 1 + 8 = 9.
  EXPECT_EQ(marks(d, {0, 3}).to_word(), 9u);
  EXPECT_EQ(markset(acc_dict()).to_word(), 0u);

  acc_dict three;
  table(three, {"a", "b", "c"});
  // An all-ones word is cut to the set's 3 marks, giving 7.
  markset all_of_word = markset(three) | 0xffffffffu;
  EXPECT_EQ(all_of_word.size(), 3u);
  EXPECT_EQ(all_of_word.to_word(), 7u);
  // {0, 2} is 5, and 5 & 6 leaves 4.
  EXPECT_EQ((marks(three, {0, 2}) & 0x6u).to_word(), 4u);

  // From mark 32 on a mark no longer fits in the word.
  acc_dict big;
  for (int i = 0; i < 40; ++i)
    big.register_name(test::numbered("m", i));
  // Mark 31 is the top bit of a 32-bit word.
  EXPECT_EQ(marks(big, {31}).to_word(), 0x80000000u);
  // Marks from 32 on make to_word throw std::overflow_error.
  for (int m : {32, 35, 39})
    {
      try
        {
          marks(big, {m}).to_word();
          ADD_FAILURE() << "mark " << m << " fits in a word";
        }
      catch (const std::overflow_error& e)
        {
          EXPECT_STREQ(e.what(), "boost::dynamic_bitset::to_ulong overflow");
        }
    }
  // A word fills the first block of a larger set.
  EXPECT_EQ((markset(big) | 0x80000001u).count(), 2u);
}

TEST(markset, operations_agree_with_masks_across_table_growth)
{
  // Sets built while the table grows from 0 to 40 marks combine as if the
  // shorter one were padded with clear bits.
  acc_dict d;
  // empty_at[k] is an empty set made when the dict had k marks.
  std::vector<markset> empty_at;
  for (int k = 0; k <= 40; ++k)
    {
      empty_at.emplace_back(d);
      d.register_name(test::numbered("m", k));
    }
  std::mt19937 gen(7);
  auto random_set = [&](std::uint64_t& mask) {
    // A random set is made from one of those sizes, so it only includes ids below that size.
    std::size_t k = gen() % empty_at.size();
    markset m = empty_at[k];
    mask = 0;
    for (std::size_t i = 0; i < k; ++i)
      if (gen() % 2)
        {
          m.include_mark(int(i));
          mask |= std::uint64_t(1) << i;
        }
    return m;
  };
  for (int round = 0; round < 2000; ++round)
    {
      std::uint64_t ma, mb;
      markset a = random_set(ma);
      markset b = random_set(mb);
      EXPECT_EQ(mask_of(a | b), ma | mb);
      EXPECT_EQ(mask_of(a & b), ma & mb);
      markset x = a;
      x ^= b;
      EXPECT_EQ(mask_of(x), ma ^ mb);
      markset y = a;
      y -= b;
      EXPECT_EQ(mask_of(y), ma & ~mb);
      markset z = a;
      z &= b;
      EXPECT_EQ(mask_of(z), ma & mb);
      EXPECT_EQ(a == b, ma == mb);
      EXPECT_EQ(a.none(), ma == 0);
      if (ma)
        {
          EXPECT_EQ(a.first_mark(), __builtin_ctzll(ma));
        }
      // within keeps the low a.size() bits; the 64 case avoids shifting by the word width.
      std::uint64_t within = a.size() == 64 ? ~0ull : (1ull << a.size()) - 1;
      // The complement covers only the set's own size, not the dict's current one.
      EXPECT_EQ(mask_of(~a), ~ma & within);
    }
}

TEST(markset, sets_of_an_older_size_meet_newer_ones)
{
  // A product of a converted automaton without acceptance (0-bit sets) and
  // one with a mark (1-bit sets) unites both kinds.
  acc_dict d;
  // Made before any mark existed, so it has 0 bits.
  markset old_empty(d);
  d.register_name("GFa");
  markset one = marks(d, {0});
  // The union covers the one mark, and so it is full.
  markset u = old_empty | one;
  EXPECT_TRUE(u.all());
  EXPECT_EQ(u.marks_to_string(), "[1] ");
  // A 0-bit empty set equals an empty set of the grown dict.
  EXPECT_TRUE(old_empty == markset(d));
  EXPECT_FALSE(old_empty == one);
  EXPECT_FALSE(old_empty.is_marked(0));
  EXPECT_EQ(old_empty.marks_to_string(), "");
  markset grown = old_empty;
  // Including a mark in the older set makes it equal to the 1-bit set.
  grown.include_mark(0);
  EXPECT_TRUE(grown == one);
  old_empty |= one;
  EXPECT_TRUE(old_empty.all());
}

TEST(markset, assignment_keeps_the_table)
{
  acc_dict d1, d2;
  table(d1, {"A", "B"});
  table(d2, {"X", "Y"});
  markset target(d2);
  // Assignment copies the bits but keeps d2, so mark 1 prints with d2's name Y.
  target = marks(d1, {1});
  EXPECT_EQ(&target.get_acc(), &d2);
  EXPECT_EQ(target.marks_to_string(), "1[Y] ");
}

TEST(markset, out_of_range_marks_fail)
{
  acc_dict d;
  table(d, {"A"});
  markset m(d);
  // Only id 0 exists, so including id 1 fails the assertion.
  EXPECT_DEATH(m.include_mark(1),
               test::failed_assertion_in("markset.cc",
                                         "markset::include_mark"));
  EXPECT_DEATH(m.is_marked(3),
               test::failed_assertion_in("markset.cc", "markset::is_marked"));
  // first_mark on an empty set fails the assertion.
  EXPECT_DEATH(m.first_mark(), test::failed_assertion("markset.cc", "false"));
  // Excluding an id out of range is allowed and leaves the set empty.
  m.exclude_mark(5);
  EXPECT_TRUE(m.none());
}
