/*
 * Maps every byte value to a printable through a 256-entry table. Unbound characters go to
 * id_printer, while "%" and the terminating NUL go to percent_printer. note_directives records
 * which characters a format uses. expand copies plain characters to out_stream and hands each
 * directive to its bound printable, together with a pointer to the directive character.
 */
#include "misc/formater.hh"

#include <cassert>

namespace vesk
{
  namespace
  {
    unsigned
    slot(char c)
    {
      // Going through unsigned char puts bytes above 127 at slots 128 to 255 rather than at
      // negative indices.
      return static_cast<unsigned char>(c);
    }
  }

  formater::formater()
  {
    directive_seen.fill(false);
    directive_table.fill(&id_printer);
    // A "%" at the very end of a format reads the terminating NUL as its
    // directive: it prints as a plain "%", like "%%".
    directive_table[0] = &percent_printer;
    directive_table[slot('%')] = &percent_printer;
  }

  void
  formater::bind_directive(char c, const printable* p)
  {
    directive_table[slot(c)] = p;
  }

  void
  formater::note_directives(const char* fmt)
  {
    for (; *fmt; ++fmt)
      if (*fmt == '%')
        {
          char c = *++fmt;
          directive_seen[slot(c)] = true;
          // A trailing "%" marks slot 0 and stops here, since the loop's ++fmt would step past the
          // terminator.
          if (!c)
            break;
        }
  }

  std::ostream&
  formater::expand(const char* fmt) const
  {
    assert(out_stream);
    std::ostream& os = *out_stream;
    for (; *fmt; ++fmt)
      {
        if (*fmt != '%')
          {
            os << *fmt;
            continue;
          }
        const char* pos = ++fmt;
        directive_table[slot(*pos)]->write_to(os, pos);
        // A directive at the NUL has already consumed the end of the text.
        if (!*pos)
          break;
      }
    return os;
  }
}
