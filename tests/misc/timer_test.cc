/*
 * Tests for timer_table, which times named timers with a clock function, the process clock by
 * default. It writes a fixed-width report with user ticks, system ticks, totals, each as a
 * percentage of the summed total, and a start count. Rows come in name order, followed by a dashed
 * line and a TOTAL row. A clock the tests set by hand makes tick values exact. The report must not
 * depend on the stream's formatting state and must leave it as it was. Starting a running timer or
 * stopping one that is not running fails an assertion.
 */
#include "misc/timer.hh"
#include "support/death.hh"

#include <gtest/gtest.h>

#include <ctime>
#include <sstream>
#include <string>

namespace
{
  // The process clock varies from run to run; these tests drive the table
  // with a clock they set themselves.
  std::clock_t fake_ticks = 0;

  std::clock_t
  fake_clock()
  {
    // Returns whatever the test last stored; the system columns stay 0 in every report built on
    // it.
    return fake_ticks;
  }

  std::string
  report_of(const vesk::timer_table& t)
  {
    std::ostringstream os;
    t.write_report(os);
    return os.str();
  }

  const std::string header =
    "                       |    user time   |    sys. time   |      total     |\n"
    "                  name | ticks        % | ticks        % | ticks        % |   n\n"
    "-------------------------------------------------------------------------------\n";
  const std::string dashes =
    "-------------------------------------------------------------------------------\n";
}

TEST(timer_table, empty_table_prints_headers_and_total_row)
{
  vesk::timer_table t(fake_clock);
  // With no timers, every total is 0 and every percentage column of the TOTAL row still shows
  // 100.0.
  EXPECT_EQ(report_of(t),
            header + dashes
            + "                 TOTAL |     0    100.0 |     0    100.0 |     0    100.0 |\n");
}

TEST(timer_table, one_stopped_timer)
{
  vesk::timer_table t(fake_clock);
  fake_ticks = 1000;
  t.start("construction");
  fake_ticks = 1062;
  t.stop("construction");
  // 1062 - 1000 = 62 ticks, and the only timer holds the whole total, 100.0%.
  EXPECT_EQ(report_of(t),
            header
            + "          construction |    62    100.0 |     0      0.0 |    62    100.0 |   1\n"
            + dashes
            + "                 TOTAL |    62    100.0 |     0    100.0 |    62    100.0 |\n");
}

TEST(timer_table, name_order_running_marks_counts_and_long_names)
{
  vesk::timer_table t(fake_clock);
  fake_ticks = 0;
  t.start("zeta");
  fake_ticks = 10;
  t.stop("zeta");
  t.start("zeta");
  fake_ticks = 30;
  t.stop("zeta");
  t.start("alpha");
  fake_ticks = 40;
  t.stop("alpha");
  // Started but never stopped: no ticks yet, and marked as running.
  t.start("a_very_long_timer_name_cut_here");
  fake_ticks = 99;
  // zeta ran twice, 10 + 20 = 30 ticks with count 2, and alpha ran 10 ticks, so the total of 40
  // gives 75.0 and 25.0 percent. The long name is cut to 22 characters with a + in place of its
  // separator. The running timer counts no ticks, even with the clock at 99, and its columns end
  // in +.
  EXPECT_EQ(report_of(t),
            header
            + "a_very_long_timer_name+|     0      0.0+|     0      0.0+|     0      0.0+|   1\n"
            + "                 alpha |    10     25.0 |     0      0.0 |    10     25.0 |   1\n"
            + "                  zeta |    30     75.0 |     0      0.0 |    30     75.0 |   2\n"
            + dashes
            + "                 TOTAL |    40    100.0 |     0    100.0 |    40    100.0 |\n");
}

TEST(timer_table, sums_beyond_32_bits_do_not_wrap)
{
  // Two timers of 3e9 ticks each: far past what a 32-bit sum holds.
  vesk::timer_table t(fake_clock);
  fake_ticks = 0;
  t.start("a");
  fake_ticks = 3000000000L;
  t.stop("a");
  t.start("b");
  fake_ticks = 6000000000L;
  t.stop("b");
  // Each 3e9-tick sum and the 6e9 total exceed 32 bits. The numbers are printed in full and widen
  // their fields.
  EXPECT_EQ(report_of(t),
            header
            + "                     a |3000000000     50.0 |     0      0.0 |3000000000     50.0 |   1\n"
            + "                     b |3000000000     50.0 |     0      0.0 |3000000000     50.0 |   1\n"
            + dashes
            + "                 TOTAL |6000000000    100.0 |     0    100.0 |6000000000    100.0 |\n");
}

TEST(timer_table, stream_formatting_is_ignored_and_restored)
{
  vesk::timer_table t(fake_clock);
  fake_ticks = 5;
  t.start("x");
  fake_ticks = 8;
  t.stop("x");

  std::ostringstream os;
  // Hex, scientific, left alignment, precision 7 and a * fill must not change the text, and all
  // must be as before after the report.
  os << std::hex << std::scientific << std::left;
  os.precision(7);
  os.fill('*');
  std::ios_base::fmtflags flags = os.flags();
  t.write_report(os);
  EXPECT_EQ(os.str(), report_of(t));
  EXPECT_EQ(os.flags(), flags);
  EXPECT_EQ(os.precision(), 7);
  EXPECT_EQ(os.fill(), '*');
}

TEST(timer_table, the_process_clock_measures_real_work)
{
  vesk::timer_table t;
  t.start("work");
  volatile double sink = 0;
  // Busy-loops for a fiftieth of a second of process time, so the default clock records a nonzero
  // tick count.
  for (std::clock_t begin = std::clock(); std::clock() - begin < CLOCKS_PER_SEC / 50;)
    sink = sink + 1;
  t.stop("work");
  std::string r = report_of(t);
  EXPECT_NE(r.find("                  work |"), std::string::npos);
  EXPECT_EQ(r.find("                  work |     0"), std::string::npos);
}

TEST(timer_table_death, starting_a_running_timer)
{
  vesk::timer_table t(fake_clock);
  t.start("x");
  // The second start must kill the process with a failed "!running" assertion in timer.cc.
  EXPECT_DEATH(t.start("x"),
               vesk::test::failed_assertion("timer.cc", "!running"));
}

TEST(timer_table_death, stopping_a_timer_that_is_not_running)
{
  vesk::timer_table t(fake_clock);
  // Stopping a timer that was never started fails the "running" assertion.
  EXPECT_DEATH(t.stop("x"),
               vesk::test::failed_assertion("timer.cc", "running"));
}
