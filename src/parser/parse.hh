#pragma once

#include "ltlast/formula.hh"
#include "parser/default_environment.hh"
#include "parser/diagnostics.hh"
#include "parser/environment.hh"

#include <string>

namespace vesk::ltl
{
  // Reads one formula from text, up to its first NUL character, resolving
  // proposition names through env.  Problems are appended to diagnostics;
  // the result (one reference for the caller) may be null, and parts that
  // could not be read become false.  With debug, the parser traces its
  // moves on standard error.  A scanner that cannot go on (memory
  // exhausted) writes one line on standard error and ends the process with
  // status 2: it cannot unwind through the generated scanner's buffers.
  formula* parse_formula_text(const std::string& text,
                              parse_diagnostic_list& diagnostics,
                              environment& env
                              = default_environment::singleton(),
                              bool debug = false);
}
