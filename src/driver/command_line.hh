#pragma once

namespace vesk::driver
{
  // The whole program on one command line: the banner, the options, the
  // input, the parse and its diagnostics, the translation and its outputs,
  // the timer table and the processor time.  Returns the exit status: 0, 1
  // when the formula has syntax errors, 2 for a usage error, an unreadable
  // input, an output that cannot be written or a refused event name.  A
  // scanner that cannot go on ends the process with status 2 after its
  // message; the timer table and the time are then not printed.
  int run_command_line(int argc, char** argv);
}
