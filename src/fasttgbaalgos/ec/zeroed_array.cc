#include "fasttgbaalgos/ec/zeroed_array.hh"

#include "misc/huge_page.hh"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace vesk
{
  void*
  allocate_zeroed(std::size_t bytes)
  {
    if (bytes < huge_page_bytes)
      {
        void* p = std::calloc(1, bytes ? bytes : 1);
        if (!p)
          throw std::bad_alloc();
        return p;
      }
    // Whole huge pages, aligned on them: the kernel backs only aligned
    // 2 MiB ranges with huge pages.  The block still comes from the heap,
    // which may hand back memory freed earlier in the search (the
    // iterators of a deep stack): mapping it apart would add to the peak
    // what the heap keeps resident anyway.  Rounded up, a size within a
    // huge page of the largest would wrap round to a few bytes.
    if (bytes
        > std::numeric_limits<std::size_t>::max() - (huge_page_bytes - 1))
      throw std::bad_alloc();
    std::size_t length =
      (bytes + huge_page_bytes - 1) & ~(huge_page_bytes - 1);
    void* p = std::aligned_alloc(huge_page_bytes, length);
    if (!p)
      throw std::bad_alloc();
    std::memset(p, 0, bytes);
    return p;
  }

  void
  free_zeroed(void* p)
  {
    std::free(p);
  }
}
