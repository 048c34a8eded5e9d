#pragma once

#include <cstdint>
#include <ctime>
#include <iosfwd>
#include <map>
#include <string>

namespace vesk
{
  // A stopwatch counting processor clock ticks.  Only user time is taken:
  // the system fields stay 0.  Totals are 64-bit so that long runs (more
  // than half an hour of CPU time at a million ticks a second) do not wrap.
  struct tick_timer
  {
    std::clock_t start_user_ticks = 0;
    std::clock_t start_system_ticks = 0;
    std::int64_t total_user_ticks = 0;
    std::int64_t total_system_ticks = 0;
    bool running = false;
  };

  // Named stopwatches with a count of how often each was started, printed
  // as a fixed-width table in name order.
  class timer_table
  {
  public:
    using clock_source = std::clock_t (*)();

    // The clock is the process clock unless a test supplies its own.
    explicit timer_table(clock_source now = &std::clock) : now_(now) {}

    void start(const std::string& name);
    void stop(const std::string& name);
    std::ostream& write_report(std::ostream& os) const;

  private:
    struct entry
    {
      tick_timer timer;
      int start_count = 0;
    };

    clock_source now_;
    std::map<std::string, entry> timers_;
  };
}
