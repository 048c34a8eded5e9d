#pragma once

#include <ctime>
#include <iomanip>
#include <ostream>

namespace vesk::driver
{
  // Prints the processor time used since its construction when it is
  // destroyed: seconds with two decimals, " s" and an empty line.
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
      double s = double(std::clock() - start_) / CLOCKS_PER_SEC;
      os_ << std::fixed << std::setprecision(2) << s << " s\n" << std::endl;
    }

  private:
    std::ostream& os_;
    std::clock_t start_;
  };
}
