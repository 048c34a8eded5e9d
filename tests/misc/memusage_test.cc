#include "misc/memusage.hh"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
  // The first field, capped as the library caps it: a sanitizer's
  // reservations make the address space larger than an int can count.
  int
  statm_first_field()
  {
    std::ifstream in("/proc/self/statm");
    long long pages = -1;
    in >> pages;
    return static_cast<int>(std::min<long long>(pages, INT_MAX));
  }
}

TEST(memusage, reads_the_program_size)
{
  int before = statm_first_field();
  int size = vesk::process_size_pages();
  int after = statm_first_field();
  ASSERT_GT(before, 0);
  EXPECT_GE(size, std::min(before, after));
  EXPECT_LE(size, std::max(before, after));
}

TEST(memusage, follows_a_mapping)
{
  // Mapping 64 MiB more (never touched) grows the program size by as many
  // pages; unmapping gives them back.
  const std::size_t bytes = 64u << 20;
  const int pages = static_cast<int>(bytes / sysconf(_SC_PAGESIZE));
  int before = vesk::process_size_pages();
  if (before == INT_MAX)
    GTEST_SKIP() << "the address space is too large to count in pages";
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(p, MAP_FAILED);
  int during = vesk::process_size_pages();
  munmap(p, bytes);
  EXPECT_GE(during - before, pages);
  EXPECT_LT(during - before, pages + pages / 8);
}
