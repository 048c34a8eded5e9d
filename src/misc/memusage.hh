#pragma once

namespace vesk
{
  // The total program size of the running process in pages (the first
  // number of /proc/self/statm), or -1 where it cannot be read.  A size
  // beyond the range of int (address-space reservations of a sanitizer
  // can reach it) is reported as the largest int.
  int process_size_pages();
}
