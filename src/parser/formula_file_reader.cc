/*
 * Reads one formula from each non-empty line and parses it with the default environment. Any
 * diagnostic is turned into an exit_error.
 */
#include "parser/formula_file_reader.hh"

#include "ltlast/formula_holder.hh"
#include "misc/exit_error.hh"
#include "parser/parse.hh"

#include <iostream>

namespace vesk::ltl
{
  formula_file_reader::formula_file_reader(const std::string& filename)
    : input_(filename)
  {
    // The failure is written to standard error and is also carried in the exception.
    if (!input_)
      {
        std::cerr << "Cannot open " << filename << std::endl;
        throw exit_error(2, "cannot open " + filename);
      }
  }

  formula_file_reader::formula_file_reader(const char* filename)
    : formula_file_reader(std::string(filename))
  {
  }

  formula*
  formula_file_reader::next_formula()
  {
    // Once the stream has reached its end or failed, later calls return null at once.
    if (!input_.good())
      return nullptr;
    std::string line;
    do
      if (!std::getline(input_, line))
        return nullptr;
    while (line.empty());

    parse_diagnostic_list diagnostics;
    // The formula is kept in a formula_holder while the diagnostics are checked; take passes it to
    // the caller.
    formula_holder f(parse_formula_text(line, diagnostics));
    // Any diagnostic counts as a failure, even when a formula was built.
    if (print_parse_diagnostics(std::cerr, line, diagnostics))
      throw exit_error(1, "syntax errors in \"" + line + "\"");
    return f.take();
  }
}
