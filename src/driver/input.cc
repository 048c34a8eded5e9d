/*
 * Reads the whole input, a file or standard input for "-", up to its first NUL byte. Also derives
 * the directory prefix for outputs.
 */
#include "driver/input.hh"

#include <fstream>
#include <iostream>

namespace vesk::driver
{
  std::optional<std::string>
  read_input(const std::string& name)
  {
    std::string text;
    if (name == "-")
      {
        std::getline(std::cin, text, '\0');
        return text;
      }
    std::ifstream in(name, std::ios::in | std::ios::binary);
    if (!in)
      {
        std::cerr << "Cannot open " << name << std::endl;
        return std::nullopt;
      }
    // An empty file fails here with "Cannot read"; standard input returns empty text instead.
    if (!std::getline(in, text, '\0'))
      {
        std::cerr << "Cannot read " << name << std::endl;
        return std::nullopt;
      }
    return text;
  }

  std::string
  directory_prefix(const std::string& name)
  {
    // "dir/f.ltl" gives "dir/", "f.ltl" gives "".
    auto slash = name.rfind('/');
    return slash == std::string::npos ? std::string()
                                      : name.substr(0, slash + 1);
  }
}
