#pragma once

#include <iosfwd>
#include <string>

namespace vesk
{
  // Escapes s for a double-quoted label: '"' and '\' get a backslash, a line
  // feed becomes "\n"; every other byte is kept.
  std::ostream& write_backslash_escaped(std::ostream& os, const std::string& s);
  std::string backslash_escaped(const std::string& s);

  // Doubles every '"' of s, for a quoted comma-separated field (the quotes
  // around it are the caller's).
  std::ostream& write_csv_field(std::ostream& os, const std::string& s);

  // Removes white space (in the POSIX locale's sense) at both ends of s.
  void trim_blanks(std::string& s);

  // True for a non-empty word of ASCII letters, digits, '_' and '.' that
  // does not start with a digit.
  bool plain_identifier(const char* s);

  // s itself when it is a plain identifier, else escaped and double-quoted.
  std::string quote_if_needed(const std::string& s);
}
