/*
 * Tests expansion of %-directives in a formater: each directive character bound to a printable
 * writes that value to the output stream. count_formater binds 'n' to a count of 12, and run
 * points the protected out_stream at a string stream around expand, then clears it. Unbound
 * directives are copied literally, '%%' gives '%', and a lone trailing '%' is kept.
 * note_directives marks in directive_seen each character that follows a '%'.
 */
#include "misc/formater.hh"

#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>
#include <string>

namespace
{
  // A formater with "n" bound to a count, as a statistics printer would.
  class count_formater : public vesk::formater
  {
  public:
    count_formater()
    {
      count.value = 12;
      bind_directive('n', &count);
    }

    std::string
    run(const char* fmt)
    {
      std::ostringstream os;
      out_stream = &os;
      expand(fmt);
      out_stream = nullptr;
      return os.str();
    }

    // directive_seen is indexed by unsigned char, so high bytes select entries 128 to 255.
    bool seen(unsigned char c) const { return directive_seen[c]; }

    void bind(char c, const vesk::printable* p) { bind_directive(c, p); }

    vesk::printable_value<unsigned int> count;
  };
}

TEST(formater, expands_directives)
{
  struct
  {
    const char* fmt;
    const char* expected;
  } cases[] = {
    {"states %n%%%", "states 12%%"},
    {"%z and %n", "%z and 12"},
    {"%n%n", "1212"},
    {"", ""},
    {"%", "%"},
    {"no directive", "no directive"},
  };
  count_formater f;
  for (const auto& c : cases)
    EXPECT_EQ(f.run(c.fmt), c.expected) << c.fmt;
}

TEST(formater, expand_returns_the_output_stream)
{
  std::ostringstream os;
  struct : count_formater
  {
    std::ostream* expand_on(std::ostream& os, const char* fmt)
    {
      out_stream = &os;
      return &expand(fmt);
    }
  } g;
  EXPECT_EQ(g.expand_on(os, "%n"), &os);
  EXPECT_EQ(os.str(), "12");
}

TEST(formater, high_bytes_select_their_own_entry)
{
  count_formater f;
  vesk::printable_value<unsigned int> other;
  other.value = 7;
  f.bind('\xe9', &other);
  // The literal is split so that b is not read as part of the \xe9 hex escape; %\xe8 is unbound
  // and stays as written.
  EXPECT_EQ(f.run("a%\xe9" "b%\xe8"), "a7b%\xe8");
}

TEST(formater, values_use_the_stream_formatting)
{
  vesk::printable_value<double> d;
  d.value = 3.14159;
  std::ostringstream os;
  os << std::fixed << std::setprecision(2);
  // The value is printed with the stream's own fixed and precision settings.
  d.write_to(os, "x");
  EXPECT_EQ(os.str(), "3.14");
}

TEST(formater, note_directives)
{
  count_formater f;
  f.note_directives("%n and %%x %\xe9 tail %");
  EXPECT_TRUE(f.seen('n'));
  EXPECT_TRUE(f.seen('%'));
  EXPECT_TRUE(f.seen(0xe9));
  // A '%' at the end of the string marks entry 0, the terminating NUL.
  EXPECT_TRUE(f.seen(0));
  EXPECT_FALSE(f.seen('x'));
  EXPECT_FALSE(f.seen('a'));
  EXPECT_FALSE(f.seen(' '));
}

TEST(formater, note_directives_without_final_percent)
{
  count_formater f;
  f.note_directives("%I >%O");
  EXPECT_TRUE(f.seen('I'));
  EXPECT_TRUE(f.seen('O'));
  // With no trailing '%', entry 0 stays unmarked, and '>' is not marked because it does not follow
  // a '%'.
  EXPECT_FALSE(f.seen(0));
  EXPECT_FALSE(f.seen('>'));
}
