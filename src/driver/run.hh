#pragma once

#include "driver/options.hh"
#include "ltlast/formula.hh"

#include <string>

namespace vesk::driver
{
  // Rewrites the parsed formula f, translates it in the mode that o asks
  // for and writes the automaton: Graphviz text to dot_directory +
  // "dot_output.gv" and standard output, or for synthesis the UPPAAL-TIGA
  // process, "mtlsynthesis.q" and "completed_BA.gv".  Returns false when an
  // output file could not be written (after saying so on standard error).
  // f stays the caller's.
  bool translate_and_write(const ltl::formula* f, const options& o,
                           const std::string& dot_directory);
}
