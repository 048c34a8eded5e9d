/*
 * Writes the output files, and checks event names against the characters a UPPAAL-TIGA channel
 * name cannot hold.
 */
#include "driver/outputs.hh"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>

namespace vesk::driver
{
  bool
  write_text_file(const std::string& path, const std::string& text)
  {
    // errno is cleared first so that a value left over from earlier is not reported as the cause;
    // when the open or close fails without setting it, the message says "write failed".
    errno = 0;
    std::ofstream out(path, std::ios::out | std::ios::trunc
                              | std::ios::binary);
    int err = errno;
    if (out.is_open())
      {
        out << text;
        out.close();
        if (!out.fail())
          return true;
        err = errno;
      }
    std::cerr << "Cannot write " << path << ": "
              << (err ? std::strerror(err) : "write failed") << std::endl;
    return false;
  }

  bool
  usable_channel_name(const std::string& event)
  {
    if (event.empty())
      return false;
    for (unsigned char c : event)
      if (c == '"' || c == ' ' || c < 0x20 || c == 0x7f)
        return false;
    return true;
  }
}
