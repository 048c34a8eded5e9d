#include "misc/version.hh"

#include <gtest/gtest.h>

#include <string>

TEST(version, the_build_version_always_at_the_same_address)
{
  const char* v = vesk::library_version_text();
  EXPECT_EQ(std::string(v), VESK_VERSION);
  EXPECT_EQ(vesk::library_version_text(), v);
}
