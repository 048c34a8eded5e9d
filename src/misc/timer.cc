/*
 * Keeps totals for named stopwatches and prints them as a table. start and stop create an entry on
 * first use through the map's operator[], and calls must alternate for each name, as the asserts
 * check. write_report sums every column first, so that each row can show its share.
 */
#include "misc/timer.hh"

#include <cassert>
#include <iomanip>
#include <ostream>

namespace vesk
{
  void
  timer_table::start(const std::string& name)
  {
    // A new name gets a zeroed entry here.
    entry& e = timers_[name];
    bool& running = e.timer.running;
    assert(!running);
    running = true;
    e.timer.start_user_ticks = now_();
    ++e.start_count;
  }

  void
  timer_table::stop(const std::string& name)
  {
    // Stopping a name that was never started creates an entry that is not running, so the assert
    // fails.
    entry& e = timers_[name];
    bool& running = e.timer.running;
    assert(running);
    // The difference of the two clock readings goes into the 64-bit total.
    e.timer.total_user_ticks += now_() - e.timer.start_user_ticks;
    running = false;
  }

  namespace
  {
    double
    percent_of(std::int64_t part, std::int64_t whole)
    {
      // Avoids a division by zero when the column's sum is 0, as the system columns always are.
      if (whole == 0)
        return 0.0;
      return static_cast<double>(part) * 100.0 / static_cast<double>(whole);
    }

    void
    dash_line(std::ostream& os)
    {
      os << std::setfill('-') << std::setw(79) << "" << std::setfill(' ')
         << '\n';
    }
  }

  std::ostream&
  timer_table::write_report(std::ostream& os) const
  {
    // Flags, precision and fill are restored at the end, so the caller's stream formatting is
    // kept.
    std::ios_base::fmtflags saved_flags = os.flags();
    std::streamsize saved_precision = os.precision();
    char saved_fill = os.fill(' ');
    os << std::right << std::fixed << std::setprecision(1);

    std::int64_t user = 0;
    std::int64_t sys = 0;
    for (const auto& [name, e] : timers_)
      {
        user += e.timer.total_user_ticks;
        sys += e.timer.total_system_ticks;
      }
    std::int64_t total = user + sys;

    os << std::setw(23) << ""
       << "|    user time   |    sys. time   |      total     |\n"
       << std::setw(23) << "name "
       << "| ticks        % | ticks        % | ticks        % |   n\n";
    dash_line(os);

    for (const auto& [name, e] : timers_)
      {
        const tick_timer& t = e.timer;
        // A "+" marks a timer that is still running; its totals leave out the current run.
        const char* mark = t.running ? "+|" : " |";
        std::int64_t both = t.total_user_ticks + t.total_system_ticks;
        // Names are cut to 22 characters to keep the columns aligned. A user total of 30 out of
        // 120 prints as 25.0.
        os << std::setw(22) << name.substr(0, 22) << mark
           << std::setw(6) << t.total_user_ticks << ' '
           << std::setw(8) << percent_of(t.total_user_ticks, user) << mark
           << std::setw(6) << t.total_system_ticks << ' '
           << std::setw(8) << percent_of(t.total_system_ticks, sys) << mark
           << std::setw(6) << both << ' '
           << std::setw(8) << percent_of(both, total) << mark
           << std::setw(4) << e.start_count << '\n';
      }

    dash_line(os);
    os << std::setw(22) << "TOTAL" << " |";
    // The TOTAL row prints 100.0 even for a sum of 0, where the rows print 0.0.
    for (std::int64_t sum : {user, sys, total})
      os << std::setw(6) << sum << ' ' << std::setw(8) << 100.0 << " |";
    os << '\n';

    os.fill(saved_fill);
    os.precision(saved_precision);
    os.flags(saved_flags);
    return os;
  }
}
