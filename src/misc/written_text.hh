#pragma once

#include <ostream>
#include <sstream>
#include <string>

namespace vesk
{
  // What write puts on a stream, as a string: the string flavour of every
  // printer that takes a stream.
  template <typename writer>
  std::string
  written_text(writer write)
  {
    std::ostringstream os;
    write(static_cast<std::ostream&>(os));
    return os.str();
  }
}
