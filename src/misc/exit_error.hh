#pragma once

#include <stdexcept>
#include <string>

namespace vesk
{
  // A failure that ends the program with the given exit status.  Whatever
  // the failure has to say for the user is already written (on standard
  // error) when this is thrown; `what()` only names the failure for a
  // library caller that catches it and carries on.
  class exit_error : public std::runtime_error
  {
  public:
    exit_error(int status, const std::string& what)
      : std::runtime_error(what), status_(status)
    {
    }

    int status() const noexcept { return status_; }

  private:
    int status_;
  };
}
