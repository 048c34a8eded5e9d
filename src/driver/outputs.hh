#pragma once

#include <string>

namespace vesk::driver
{
  // Writes text to the file path.  On failure, says on standard error which
  // file could not be written and why, and returns false.
  bool write_text_file(const std::string& path, const std::string& text);

  // True when an event text can stand as a channel name in the UPPAAL-TIGA
  // process: no quote, no blank, no line end or other control character.
  bool usable_channel_name(const std::string& event);
}
