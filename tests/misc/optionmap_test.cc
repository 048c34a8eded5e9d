/*
 * Tests for option_values, which parses option text into named integers, answers lookups and
 * updates, merges one set into another and prints its entries. The cases show commas, semicolons
 * and whitespace as separators, and printing in name order as a quoted name, " = " and the value,
 * one per line.
 */
#include "misc/optionmap.hh"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

namespace
{
  // Renders a whole set through the static print, so that the parsed result can be compared as one
  // string.
  std::string
  dump(const vesk::option_values& o)
  {
    std::ostringstream os;
    vesk::option_values::print(os, o);
    return os.str();
  }
}

TEST(option_values, parses_flags_values_and_suffixes)
{
  struct
  {
    const char* text;
    const char* expected;
  } cases[] = {
    {"a, !b c=3;d = 2K", "\"a\" = 1\n\"b\" = 0\n\"c\" = 3\n\"d\" = 2048\n"},
    {"x=4M", "\"x\" = 4194304\n"},
    {"x=-2", "\"x\" = -2\n"},
    {"x=+7", "\"x\" = 7\n"},
    {"x=2Kq", "\"q\" = 1\n\"x\" = 2048\n"},
    {"x=1 x=2 !x", "\"x\" = 0\n"},
    {"  ,;\n", ""},
    {"", ""},
    {"x\t=\n5,y", "\"x\" = 5\n\"y\" = 1\n"},
    {"a!b", "\"a!b\" = 1\n"},
    {"=3", "\"\" = 3\n"},
    {"!,x", "\"\" = 0\n\"x\" = 1\n"},
    // The suffixes shift the 32-bit pattern and keep its low bits.
    {"x=4096M", "\"x\" = 0\n"},
    {"x=-1K", "\"x\" = -1024\n"},
  };
  // Each text must parse with a null return. A bare name is 1, a name after ! is 0, and K and M
  // multiply by 1024 and 1048576. A later setting of a name replaces an earlier one, so "x=1 x=2
  // !x" ends with x at 0.
  for (const auto& c : cases)
    {
      vesk::option_values o;
      EXPECT_EQ(o.parse_text(c.text), nullptr) << c.text;
      EXPECT_EQ(dump(o), c.expected) << c.text;
    }
}

TEST(option_values, reports_the_place_of_errors)
{
  struct
  {
    const char* text;
    std::size_t error_at;
    const char* kept;
  } cases[] = {
    {"!x=3", 0, ""},
    {"a !x=3", 2, "\"a\" = 1\n"},
    {"x=", 0, ""},
    {"x= \t", 0, ""},
    {"a x=y", 2, "\"a\" = 1\n"},
    {"x=5q", 2, ""},
    {"x=-5q", 2, ""},
    {"a,!", 2, "\"a\" = 1\n"},
    {"!", 0, ""},
  };
  for (const auto& c : cases)
    {
      vesk::option_values o;
      // On failure parse_text points into the text where it stopped, and entries set before that
      // point stay set: in "a !x=3" it points at the ! (offset 2) and a is already 1.
      const char* err = o.parse_text(c.text);
      ASSERT_NE(err, nullptr) << c.text;
      EXPECT_EQ(err - c.text, static_cast<std::ptrdiff_t>(c.error_at)) << c.text;
      EXPECT_EQ(dump(o), c.kept) << c.text;
    }
}

TEST(option_values, lookups_and_updates)
{
  vesk::option_values o;
  ASSERT_EQ(o.parse_text("heap=3"), nullptr);
  EXPECT_EQ(o.value_of("heap"), 3);
  EXPECT_EQ(o.value_of("missing"), 0);
  EXPECT_EQ(o.value_or("missing", 9), 9);

  // assign returns the old value, or its third argument when the name was absent, as with fresh
  // giving 7.
  EXPECT_EQ(o.assign("heap", 5, 1), 3);
  EXPECT_EQ(o.assign("fresh", 2, 7), 7);
  EXPECT_EQ(o.value_of("heap"), 5);
  EXPECT_EQ(o.value_of("fresh"), 2);

  // entry_for creates a missing name with 0 and returns a reference to the stored value, so
  // writing 11 through it is seen by value_of.
  int& e = o.entry_for("made");
  EXPECT_EQ(e, 0);
  e = 11;
  EXPECT_EQ(o.value_of("made"), 11);

  vesk::option_values other;
  ASSERT_EQ(other.parse_text("heap=1, extra"), nullptr);
  // Merging overwrites heap with other's 1 and adds extra, while fresh and made, which only this
  // set has, stay.
  o.merge_from(other);
  EXPECT_EQ(dump(o),
            "\"extra\" = 1\n\"fresh\" = 2\n\"heap\" = 1\n\"made\" = 11\n");
}

TEST(option_values, print_one_option)
{
  vesk::option_values o;
  ASSERT_EQ(o.parse_text("a"), nullptr);
  std::ostringstream os;
  // print hands back the stream it was given, so calls can be chained.
  EXPECT_EQ(&vesk::option_values::print(os, o), &os);
  EXPECT_EQ(os.str(), "\"a\" = 1\n");
}
