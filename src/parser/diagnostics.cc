/*
 * Prints each parse diagnostic under the formula text, with a line of carets marking its span.
 */
#include "parser/diagnostics.hh"

#include <ostream>

namespace vesk::ltl
{
  bool
  print_parse_diagnostics(std::ostream& os, const std::string& text,
                          const parse_diagnostic_list& diagnostics)
  {
    for (const parse_diagnostic& d : diagnostics)
      {
        // Columns start at 1, so begin + 3 blanks put the first caret under column begin: begin 1
        // gives 4 blanks, under the first character after ">>> ". A span of one column or less
        // still gets one caret.
        unsigned begin = d.span.begin.column;
        unsigned end = d.span.end.column;
        // The text is shifted right by the four characters of ">>> ".
        os << ">>> " << text << std::endl
           << std::string(begin + 3, ' ')
           << std::string(end > begin + 1 ? end - begin : 1, '^') << std::endl
           << d.message << std::endl
           << std::endl;
      }
    return !diagnostics.empty();
  }
}
