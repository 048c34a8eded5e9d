#include "parser/formula_file_reader.hh"

#include "parser/parse.hh"

#include <cstdlib>
#include <iostream>

namespace vesk::ltl
{
  formula_file_reader::formula_file_reader(const std::string& filename)
    : input_(filename)
  {
    if (!input_)
      {
        std::cerr << "Cannot open " << filename << std::endl;
        std::exit(2);
      }
  }

  formula_file_reader::formula_file_reader(const char* filename)
    : formula_file_reader(std::string(filename))
  {
  }

  formula*
  formula_file_reader::next_formula()
  {
    if (!input_.good())
      return nullptr;
    std::string line;
    do
      if (!std::getline(input_, line))
        return nullptr;
    while (line.empty());

    parse_diagnostic_list diagnostics;
    formula* f = parse_formula_text(line, diagnostics);
    if (print_parse_diagnostics(std::cerr, line, diagnostics))
      std::exit(1);
    return f;
  }
}
