#include "misc/memusage.hh"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace vesk
{
  int
  process_size_pages()
  {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f)
      return -1;
    // Read the number as text: scanning an int straight from the file has
    // no defined result when the count does not fit.
    char field[32];
    int read = std::fscanf(f, "%31s", field);
    std::fclose(f);
    if (read != 1)
      return -1;
    char* end;
    errno = 0;
    long long pages = std::strtoll(field, &end, 10);
    if (end == field || *end || pages < 0)
      return -1;
    if (errno == ERANGE || pages > INT_MAX)
      return INT_MAX;
    return static_cast<int>(pages);
  }
}
