#include "misc/version.hh"

#include <gtest/gtest.h>

#include <string>

TEST(version, the_build_version_always_at_the_same_address)
{
  const char* v = vesk::library_version_text();
  EXPECT_EQ(std::string(v), VESK_VERSION);
  EXPECT_EQ(vesk::library_version_text(), v);
}

// The library, the program's start-up notice and the installed package
// all take their version from the one project version.
TEST(version, is_the_released_version)
{
  EXPECT_STREQ(vesk::library_version_text(), "1.0.2");
  EXPECT_STREQ(VESK_VERSION, "1.0.2");
}
