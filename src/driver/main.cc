// The command-line program: reads one formula, rewrites it, translates it
// with one of the timed translators and writes the automaton as Graphviz,
// or for synthesis as a UPPAAL-TIGA process with its query file and the
// completed drawing.  Then the timer table and the elapsed time.

#include "driver/command_line.hh"

#include "misc/exit_error.hh"

int
main(int argc, char** argv)
{
  // A library failure that ends the program has written its message
  // already; only its status is left to give back.
  try
    {
      return vesk::driver::run_command_line(argc, argv);
    }
  catch (const vesk::exit_error& e)
    {
      return e.status();
    }
}
