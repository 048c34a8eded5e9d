#include "fasttgbaalgos/ec/concur/cacheline.hh"

#include <atomic>
#include <fstream>
#include <unistd.h>

namespace vesk
{
  namespace
  {
    // 0 until the first query; racing first queries store the same value.
    std::atomic<std::size_t> cached_line_size{0};

    long
    platform_line_size()
    {
#ifdef _SC_LEVEL1_DCACHE_LINESIZE
      long reported = sysconf(_SC_LEVEL1_DCACHE_LINESIZE);
      if (reported > 0)
        return reported;
#endif
      // Some C libraries leave the query unanswered; the kernel's
      // description of the first cache of the first processor is the
      // level-1 data cache.
      std::ifstream in("/sys/devices/system/cpu/cpu0/cache/index0/"
                       "coherency_line_size");
      long from_kernel = 0;
      if (in >> from_kernel)
        return from_kernel;
      return 0;
    }
  }

  std::size_t
  l1_line_size_from(long reported)
  {
    if (reported < 16 || (reported & (reported - 1)) != 0)
      return 64;
    return static_cast<std::size_t>(reported);
  }

  std::size_t
  l1_line_size()
  {
    std::size_t size = cached_line_size.load(std::memory_order_acquire);
    if (size == 0)
      {
        size = l1_line_size_from(platform_line_size());
        cached_line_size.store(size, std::memory_order_release);
      }
    return size;
  }
}
