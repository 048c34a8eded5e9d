#pragma once

// What the emptiness-check benchmarks read around a search: resident
// memory, the states a check entered, and a scope whose standard output
// (the parallel check's reports) goes nowhere.

#include "fasttgbaalgos/ec/ec.hh"
#include "fasttgbaalgos/ec/opt/opt_ndfs.hh"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

namespace vesk::bench
{
  // Resident size high-water mark of the process, in bytes.
  inline double
  peak_rss_bytes()
  {
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss * 1024.0;
  }

  // Resident size of the process now, in bytes.
  inline double
  resident_bytes()
  {
    std::ifstream statm("/proc/self/statm");
    double pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * double(sysconf(_SC_PAGESIZE));
  }

  // A check's answer and the wall-clock seconds of its check() call alone:
  // Spin's time does not count its start or its exit either.
  struct timed_answer
  {
    bool nonempty;
    double seconds;
  };

  inline timed_answer
  timed_check(ec& c)
  {
    auto start = std::chrono::steady_clock::now();
    bool answer = c.check();
    std::chrono::duration<double> spent =
      std::chrono::steady_clock::now() - start;
    return {answer, spent.count()};
  }

  // Column k (from 1) of a check's statistics line.
  inline std::int64_t
  statistics_column(const std::string& line, int k)
  {
    std::size_t start = 0;
    for (int i = 1; i < k; ++i)
      start = line.find(',', start) + 1;
    return std::stoll(line.substr(start));
  }

  // The states a check entered: column 9 of its statistics line.
  template <typename C>
  std::int64_t
  entered(const C& c)
  {
    return statistics_column(c.statistics_csv(), 9);
  }

  // The transitions a check explored: column 8 of its statistics line.
  template <typename C>
  std::int64_t
  explored(const C& c)
  {
    return statistics_column(c.statistics_csv(), 8);
  }

  // The nested search does not print its count of states.
  struct counted_ndfs : opt_ndfs
  {
    using opt_ndfs::opt_ndfs;
    std::int64_t states() const { return state_count_; }
  };

  template <>
  inline std::int64_t
  entered(const counted_ndfs& c)
  {
    return c.states();
  }

  // Nor its transitions: none counted.
  template <>
  inline std::int64_t
  explored(const counted_ndfs&)
  {
    return 0;
  }

  // Standard output sent to /dev/null for one scope.
  class silenced
  {
  public:
    silenced()
    {
      std::fflush(stdout);
      saved_ = dup(1);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      close(null);
    }
    ~silenced()
    {
      std::fflush(stdout);
      dup2(saved_, 1);
      close(saved_);
    }
    silenced(const silenced&) = delete;
    silenced& operator=(const silenced&) = delete;

  private:
    int saved_;
  };
}
