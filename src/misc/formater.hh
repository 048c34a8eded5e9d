#pragma once

#include "misc/printable.hh"

#include <array>
#include <ostream>

namespace vesk
{
  // Expands a format text in which "%" and the next character form a
  // directive; each directive character (any byte value) selects the
  // printable bound to it.  Subclasses bind their characters, look at which
  // directives a format uses, set out_stream and expand.
  class formater
  {
  public:
    formater();
    virtual ~formater() = default;

    formater(const formater&) = delete;
    formater& operator=(const formater&) = delete;

    void bind_directive(char c, const printable* p);
    // Marks in directive_seen every directive character that fmt uses.
    void note_directives(const char* fmt);
    // Writes the expansion of fmt on out_stream and returns it.
    std::ostream& expand(const char* fmt) const;

  protected:
    printable_id id_printer;
    printable_percent percent_printer;
    std::array<bool, 256> directive_seen;
    std::array<const printable*, 256> directive_table;
    std::ostream* out_stream = nullptr;
  };
}
