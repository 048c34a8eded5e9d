/*
 * Writes a text span in the trace notation.
 */
#include "parser/text_span.hh"

#include <ostream>

namespace vesk::ltl
{
  std::ostream&
  operator<<(std::ostream& os, const text_span& span)
  {
    // end is one past the last column: a span from column 3 to end 6 prints ".3-5". An end of 1 is
    // clamped to 1.
    unsigned last = span.end.column > 1 ? span.end.column - 1 : 1;
    os << span.begin.line << '.' << span.begin.column;
    if (last != span.begin.column)
      os << '-' << last;
    return os;
  }
}
