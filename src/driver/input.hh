#pragma once

#include <optional>
#include <string>

namespace vesk::driver
{
  // The text of the input: standard input for "-", else the named file,
  // in both cases up to the first NUL character or the end.  A file that
  // cannot be opened, or whose read yields nothing (an empty file), is
  // reported on standard error and gives nothing: the program then ends
  // with status 2.  An empty standard input simply gives an empty text.
  std::optional<std::string> read_input(const std::string& name);

  // The input name up to and including its last "/"; empty when there is
  // none (and for "-").
  std::string directory_prefix(const std::string& name);
}
