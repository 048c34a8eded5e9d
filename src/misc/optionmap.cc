/*
 * Parses option texts into a map from name to 32-bit integer and reads, sets, merges and prints
 * its entries. parse_text walks the text with one pointer: it skips separators, reads an optional
 * "!", a name, then optionally "=" and a decimal number with a K or M suffix. Each option is
 * stored as soon as it is complete, so an error leaves the earlier ones set. The other members are
 * thin wrappers over the map.
 */
#include "misc/optionmap.hh"

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <ostream>

namespace vesk
{
  namespace
  {
    const char item_separators[] = " \t\n,;";
    const char name_stoppers[] = ", \t\n;=";
    const char blanks[] = " \t\n";

    std::int32_t
    shifted(std::int32_t v, int bits)
    {
      // Shift the bit pattern: the suffixes keep the low 32 bits, as the
      // value's own 32-bit arithmetic would.
      return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) << bits);
    }
  }

  const char*
  option_values::parse_text(const char* text)
  {
    assert(text);
    const char* p = text;
    for (;;)
      {
        p += std::strspn(p, item_separators);
        if (!*p)
          return nullptr;

        const char* bang = nullptr;
        if (*p == '!')
          {
            bang = p++;
            // A lone "!" at the end of the text has no name, so the error points at the "!".
            if (!*p)
              return bang;
          }

        const char* name = p;
        p += std::strcspn(p, name_stoppers);
        std::string key(name, p);
        p += std::strspn(p, blanks);

        if (*p != '=')
          {
            // A bare name stores 1 and "!name" stores 0: "a, !b" gives a = 1 and b = 0.
            values_[key] = bang ? 0 : 1;
            continue;
          }
        // A negated name cannot also take a value, so "!c=3" is refused at the "!".
        if (bang)
          return bang;

        ++p;
        p += std::strspn(p, blanks);
        if (!*p)
          return name;
        const char* number = p;
        char* end;
        std::int32_t value = static_cast<std::int32_t>(std::strtol(p, &end, 10));
        // When strtol reads no digits, as in "c=x", the error is reported at the name.
        if (end == p)
          return name;
        p = end;
        if (*p == 'K')
          {
            value = shifted(value, 10);
            ++p;
          }
        else if (*p == 'M')
          {
            value = shifted(value, 20);
            ++p;
          }
        else if (*p && !std::strchr(item_separators, *p))
          return number;
        values_[key] = value;
      }
  }

  int
  option_values::value_or(const char* name, int fallback) const
  {
    auto i = values_.find(name);
    return i == values_.end() ? fallback : i->second;
  }

  int
  option_values::assign(const char* name, int value, int fallback)
  {
    int old = value_or(name, fallback);
    values_[name] = value;
    return old;
  }

  int&
  option_values::entry_for(const char* name)
  {
    return values_[name];
  }

  void
  option_values::merge_from(const option_values& other)
  {
    for (const auto& [name, value] : other.values_)
      values_[name] = value;
  }

  std::ostream&
  option_values::print(std::ostream& os, const option_values& opts)
  {
    for (const auto& [name, value] : opts.values_)
      os << '"' << name << "\" = " << value << '\n';
    return os;
  }
}
