#pragma once

#include "ltlast/formula.hh"

#include <fstream>
#include <string>

namespace vesk::ltl
{
  // Reads a file of formulas, one per non-empty line.  A file that cannot
  // be opened, or a line that does not parse cleanly, is reported on
  // standard error and then throws `exit_error` with status 2 and 1: a
  // program ends with that status, a library caller may carry on.
  class formula_file_reader
  {
  public:
    explicit formula_file_reader(const std::string& filename);
    explicit formula_file_reader(const char* filename);

    // The formula of the next non-empty line (one reference for the
    // caller), or null at the end of the file.
    formula* next_formula();

  private:
    std::ifstream input_;
  };
}
