#pragma once

#include <ctime>
#include <exception>
#include <iomanip>
#include <ostream>

namespace vesk::driver
{
  // Prints the processor time used since its construction when it is
  // destroyed: seconds with two decimals, " s" and an empty line.  A run
  // that stops on an error dismisses it and prints nothing; so does a run
  // left by an exception, whose error has ended it as well.
  class elapsed_printer
  {
  public:
    explicit elapsed_printer(std::ostream& os)
      : os_(os), start_(std::clock())
    {
    }
    elapsed_printer(const elapsed_printer&) = delete;
    elapsed_printer& operator=(const elapsed_printer&) = delete;

    ~elapsed_printer()
    {
      if (dismissed_ || std::uncaught_exceptions() > uncaught_)
        return;
      double s = double(std::clock() - start_) / CLOCKS_PER_SEC;
      os_ << std::fixed << std::setprecision(2) << s << " s\n" << std::endl;
    }

    void dismiss() { dismissed_ = true; }

  private:
    std::ostream& os_;
    std::clock_t start_;
    bool dismissed_ = false;
    int uncaught_ = std::uncaught_exceptions();
  };
}
