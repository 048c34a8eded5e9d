#pragma once

// Patterns for death tests of assertions.  The C library writes a failed
// assertion as "program: path/file:line: function: Assertion `expression'
// failed.": a pattern names the file (any line) and the expression, or,
// where the expression names private members, the function that asserts.

#include <string>

namespace vesk::test
{
  // text with every character that is special in an extended regular
  // expression escaped.
  inline std::string
  regex_escaped(const std::string& text)
  {
    std::string out;
    for (char c : text)
      {
        if (std::string(".[](){}*+?|^$\\").find(c) != std::string::npos)
          out += '\\';
        out += c;
      }
    return out;
  }

  // The assertion of expression failed in file (a base name: "scc.cc").
  inline std::string
  failed_assertion(const std::string& file, const std::string& expression)
  {
    std::string pattern = "/";
    pattern += regex_escaped(file);
    pattern += ":[0-9]+: .*Assertion `";
    pattern += regex_escaped(expression);
    pattern += "' failed";
    return pattern;
  }

  // An assertion failed in function (its name as the C library writes
  // it, qualified as far as needed: "scc_decomposition::at"), in file.
  inline std::string
  failed_assertion_in(const std::string& file, const std::string& function)
  {
    std::string pattern = "/";
    pattern += regex_escaped(file);
    pattern += ":[0-9]+: .*";
    pattern += regex_escaped(function);
    pattern += ".*: Assertion `";
    return pattern;
  }
}
