#pragma once

#include <ostream>

namespace vesk
{
  // A value that a formater prints for one %-directive.  pos points at the
  // directive character inside the format text.
  class printable
  {
  public:
    virtual ~printable() = default;
    virtual void write_to(std::ostream& os, const char* pos) const = 0;
  };

  // Prints the directive itself, so that an unbound directive shows as it
  // was written.
  class printable_id final : public printable
  {
  public:
    void
    write_to(std::ostream& os, const char* pos) const override
    {
      os << '%' << *pos;
    }
  };

  class printable_percent final : public printable
  {
  public:
    void
    write_to(std::ostream& os, const char*) const override
    {
      os << '%';
    }
  };

  template <class T>
  class printable_value final : public printable
  {
  public:
    T value = T();

    void
    write_to(std::ostream& os, const char*) const override
    {
      os << value;
    }
  };
}
