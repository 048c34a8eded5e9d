#pragma once

#include "driver/options.hh"
#include "ltlast/formula.hh"

#include <string>

namespace vesk::driver
{
  enum class run_outcome
  {
    written,      // every output is written
    not_written,  // an output file could not be written: the run goes on
                  // to its end, then fails
    refused,      // an event cannot be a channel name: nothing is written
                  // and the run stops at once
  };

  // Rewrites the parsed formula f, translates it in the mode that o asks
  // for and writes the automaton: Graphviz text to dot_directory +
  // "dot_output.gv" and standard output, or for synthesis the UPPAAL-TIGA
  // process, "mtlsynthesis.q" and "completed_BA.gv".  Failures are said on
  // standard error.  f stays the caller's.
  run_outcome translate_and_write(const ltl::formula* f, const options& o,
                                  const std::string& dot_directory);

  // The program leaves the automata and the dictionary of its translation
  // to the end of the process; a caller that translates again frees them
  // here first.
  void discard_translation();
}
