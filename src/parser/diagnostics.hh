#pragma once

#include "parser/text_span.hh"

#include <iosfwd>
#include <list>
#include <string>

namespace vesk::ltl
{
  struct parse_diagnostic
  {
    text_span span;
    std::string message;
  };

  // In the order the parser found the problems.
  using parse_diagnostic_list = std::list<parse_diagnostic>;

  // Writes each diagnostic under the text with carets marking its span.
  // True when there was anything to write.
  bool print_parse_diagnostics(std::ostream& os, const std::string& text,
                               const parse_diagnostic_list& diagnostics);
}
