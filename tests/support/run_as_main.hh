#pragma once

// Runs library code the way the program's main does: an exit_error that
// comes out of it ends the process with the error's status, so that a death
// test sees the status and the messages a user of the program would.

#include "misc/exit_error.hh"

#include <cstdlib>

namespace vesk::test
{
  template <typename Call>
  void
  run_as_main(Call call)
  {
    try
      {
        call();
      }
    catch (const exit_error& e)
      {
        std::exit(e.status());
      }
  }
}
