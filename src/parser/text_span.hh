#pragma once

#include <iosfwd>
#include <string>

namespace vesk::ltl
{
  // A place in a formula text.  The whole text is one line: a newline
  // counts as one column like any other byte.
  struct text_position
  {
    std::string* filename = nullptr;
    unsigned line = 1;
    unsigned column = 1;
  };

  // The text of a token or phrase: end is just after its last character.
  struct text_span
  {
    text_position begin;
    text_position end;

    // The next token starts where the previous one ended.
    void
    step()
    {
      begin = end;
    }

    // Moves the end over count characters; a column never drops below 1.
    void
    columns(int count = 1)
    {
      int column = static_cast<int>(end.column) + count;
      end.column = column < 1 ? 1u : static_cast<unsigned>(column);
    }
  };

  // The trace notation: line.column, then -last when the span's last
  // column differs from its first.
  std::ostream& operator<<(std::ostream& os, const text_span& span);
}
