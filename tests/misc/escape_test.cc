/*
 * Tests string helpers: backslash escaping of only quote, backslash and newline, CSV quote
 * doubling, trimming of ASCII blanks, checking for plain identifiers, and quoting a string when it
 * is not plain.
 */
#include "misc/escape.hh"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

TEST(escape, backslash_escaped)
{
  struct
  {
    std::string in;
    std::string out;
  } cases[] = {
    {"a\"b\\c\nd", "a\\\"b\\\\c\\nd"},
    {"\"\\\n", "\\\"\\\\\\n"},
    {"", ""},
    {"tab\there\rcr", "tab\there\rcr"},
    {std::string("nul\0byte\xff", 9), std::string("nul\0byte\xff", 9)},
  };
  for (const auto& c : cases)
    {
      EXPECT_EQ(vesk::backslash_escaped(c.in), c.out) << c.in;
      std::ostringstream os;
      // The writing form returns the stream it was given.
      EXPECT_EQ(&vesk::write_backslash_escaped(os, c.in), &os);
      EXPECT_EQ(os.str(), c.out);
    }
  // Each of the three special characters becomes two characters.
  EXPECT_EQ(vesk::backslash_escaped("\"\\\n").size(), 6u);
}

TEST(escape, csv_field_doubles_quotes_only)
{
  std::ostringstream os;
  vesk::write_csv_field(os, "say \"hi\", \\ \"\"");
  // Only quotes are doubled; the backslash is kept and no surrounding quotes are added.
  EXPECT_EQ(os.str(), "say \"\"hi\"\", \\ \"\"\"\"");
}

TEST(escape, trim_blanks)
{
  struct
  {
    std::string in;
    std::string out;
  } cases[] = {
    {"  a b \t\n", "a b"},
    {"\v\f\r x", "x"},
    {"x", "x"},
    {"   ", ""},
    {"", ""},
    {"\xa0x\xa0", "\xa0x\xa0"},
  };
  for (auto c : cases)
    {
      vesk::trim_blanks(c.in);
      EXPECT_EQ(c.in, c.out);
    }
}

TEST(escape, plain_identifier)
{
  for (const char* yes : {"_abc", ".a.b.c", "a1", "x", "A_.9"})
    EXPECT_TRUE(vesk::plain_identifier(yes)) << yes;
  // Leading digits, '-', spaces, the empty string and non-ASCII bytes are all rejected.
  for (const char* no : {"1a", "a-b", "", "a b", "caf\xc3\xa9", "\xc3\xa9t\xc3\xa9"})
    EXPECT_FALSE(vesk::plain_identifier(no)) << no;
}

TEST(escape, quote_if_needed)
{
  EXPECT_EQ(vesk::quote_if_needed("word"), "word");
  EXPECT_EQ(vesk::quote_if_needed("two words"), "\"two words\"");
  EXPECT_EQ(vesk::quote_if_needed("a\"b"), "\"a\\\"b\"");
  // An empty string is quoted; an embedded NUL also forces quoting and is kept inside the quotes.
  EXPECT_EQ(vesk::quote_if_needed(""), "\"\"");
  EXPECT_EQ(vesk::quote_if_needed(std::string("a\0b", 3)),
            std::string("\"a\0b\"", 5));
}
