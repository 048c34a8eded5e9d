// The elapsed-time printer ends a completed run; a run that stops on an
// error, by a status or by an exception, prints no time.

#include "driver/elapsed.hh"

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <stdexcept>
#include <string>

namespace vesk::driver
{
  namespace
  {
    TEST(elapsed_printer, a_completed_run_prints_seconds_and_an_empty_line)
    {
      std::ostringstream os;
      {
        elapsed_printer elapsed(os);
      }
      // Seconds with two decimals, " s" and an empty line.
      std::string text = os.str();
      std::size_t point = text.find('.');
      ASSERT_NE(point, std::string::npos) << text;
      EXPECT_GT(point, 0u) << text;
      EXPECT_EQ(text.find_first_not_of("0123456789"), point) << text;
      EXPECT_EQ(text.substr(point + 3), " s\n\n") << text;
      EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(text[point + 1]))
                  && std::isdigit(static_cast<unsigned char>(text[point + 2])))
        << text;
    }

    TEST(elapsed_printer, a_dismissed_printer_prints_nothing)
    {
      std::ostringstream os;
      {
        elapsed_printer elapsed(os);
        elapsed.dismiss();
      }
      EXPECT_EQ(os.str(), "");
    }

    TEST(elapsed_printer, a_run_left_by_an_exception_prints_nothing)
    {
      std::ostringstream os;
      try
        {
          elapsed_printer elapsed(os);
          throw std::runtime_error("stop");
        }
      catch (const std::runtime_error&)
        {
        }
      EXPECT_EQ(os.str(), "");
    }

    // A printer made while an exception is already in flight (in a
    // destructor run by the unwinding) still prints when it completes.
    TEST(elapsed_printer, a_printer_made_during_unwinding_still_prints)
    {
      std::ostringstream os;
      struct prints_on_unwind
      {
        std::ostringstream& os;
        ~prints_on_unwind() { elapsed_printer elapsed(os); }
      };
      try
        {
          prints_on_unwind p{os};
          throw std::runtime_error("stop");
        }
      catch (const std::runtime_error&)
        {
        }
      EXPECT_NE(os.str(), "");
    }
  }
}
