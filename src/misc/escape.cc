#include "misc/escape.hh"

#include <cassert>
#include <ostream>
#include <sstream>

namespace vesk
{
  namespace
  {
    // The locale-free classes: a byte of 128 or more is never a letter,
    // a digit or white space, whatever the current locale says.
    bool
    ascii_letter(char c)
    {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    }

    bool
    ascii_digit(char c)
    {
      return c >= '0' && c <= '9';
    }

    const char white_space[] = " \t\n\v\f\r";
  }

  std::ostream&
  write_backslash_escaped(std::ostream& os, const std::string& s)
  {
    for (char c : s)
      switch (c)
        {
        case '"':
          os << "\\\"";
          break;
        case '\\':
          os << "\\\\";
          break;
        case '\n':
          os << "\\n";
          break;
        default:
          os << c;
          break;
        }
    return os;
  }

  std::string
  backslash_escaped(const std::string& s)
  {
    std::ostringstream os;
    write_backslash_escaped(os, s);
    return os.str();
  }

  std::ostream&
  write_csv_field(std::ostream& os, const std::string& s)
  {
    for (char c : s)
      {
        if (c == '"')
          os << '"';
        os << c;
      }
    return os;
  }

  void
  trim_blanks(std::string& s)
  {
    std::string::size_type last = s.find_last_not_of(white_space);
    if (last == std::string::npos)
      {
        s.clear();
        return;
      }
    s.erase(last + 1);
    s.erase(0, s.find_first_not_of(white_space));
  }

  bool
  plain_identifier(const char* s)
  {
    assert(s);
    if (!*s || !(ascii_letter(*s) || *s == '_' || *s == '.'))
      return false;
    for (++s; *s; ++s)
      if (!(ascii_letter(*s) || ascii_digit(*s) || *s == '_' || *s == '.'))
        return false;
    return true;
  }

  std::string
  quote_if_needed(const std::string& s)
  {
    // The identifier test stops at a NUL byte, so a text holding one is
    // never plain: the rest of it must not get lost.
    if (s.find('\0') == std::string::npos && plain_identifier(s.c_str()))
      return s;
    return '"' + backslash_escaped(s) + '"';
  }
}
