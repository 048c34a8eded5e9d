// The whole program on a command line and an input.  The bytes are the
// arguments, one per line, up to the first empty line, then the content of
// the input: of every file the arguments name, and of standard input.  Any
// argument that does not start with "-" becomes a relative path inside the
// fuzzer's own directory (other characters become "_", no ".." and no
// leading "/"), and that file is made with the content, so that the
// program reads and writes nowhere else.

#include "support.hh"
#include "targets.hh"

#include "driver/command_line.hh"
#include "driver/run.hh"
#include "ltlvisit/length.hh"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace vesk::fuzz
{
  namespace
  {
    // As for the translation target: longer formulas (as parsed) are not
    // run, their automata would take too long.
    constexpr int longest_formula = 12;
    constexpr int most_doubling = 3;
    constexpr std::size_t most_arguments = 8;

    std::string
    confined_path(const std::string& arg)
    {
      std::string path;
      std::istringstream parts(arg);
      for (std::string part; std::getline(parts, part, '/');)
        {
          if (part.empty())
            continue;
          // "." and ".." become "_" and "__".
          bool dots = part.find_first_not_of('.') == std::string::npos;
          for (char& c : part)
            if (dots || (!std::isalnum(static_cast<unsigned char>(c))
                         && c != '.' && c != '_' && c != '-' && c != '\\'))
              c = '_';
          if (!path.empty())
            path += '/';
          path += part;
        }
      return path.empty() ? "_" : path;
    }

    void
    make_input_file(const std::string& path, const std::string& content)
    {
      namespace fs = std::filesystem;
      std::error_code ec;
      fs::path p(path);
      if (p.has_parent_path())
        fs::create_directories(p.parent_path(), ec);
      std::ofstream(p, std::ios::binary) << content;
    }

    // The formula as the program reads it: up to the first NUL or
    // carriage return.
    bool
    small_enough(const std::string& content)
    {
      std::string text = content.substr(0, content.find_first_of(
                                               std::string("\r\0", 2)));
      held_formula f = parse_quietly(text);
      return !f || (ltl::formula_length(f.get()) <= longest_formula
                    && doubling_operators(f.get()) <= most_doubling);
    }
  }

  void
  driver_target(const std::uint8_t* data, std::size_t size)
  {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> args{"vesk"};
    std::size_t pos = 0;
    while (pos < bytes.size())
      {
        std::size_t end = std::min(bytes.find('\n', pos), bytes.size());
        std::string line = bytes.substr(pos, end - pos);
        pos = end + 1;
        if (line.empty())
          break;
        if (args.size() <= most_arguments)
          args.push_back(line);
      }
    const std::string content = pos < bytes.size() ? bytes.substr(pos) : "";
    if (!small_enough(content))
      return;

    empty_working_directory();
    for (std::string& a : args)
      if (&a != &args.front() && (a.empty() || a[0] != '-'))
        {
          a = confined_path(a);
          make_input_file(a, content);
        }
    std::vector<char*> argv;
    for (std::string& a : args)
      argv.push_back(a.data());
    argv.push_back(nullptr);

    const std::size_t live = live_formula_nodes();
    {
      std::istringstream in(content);
      std::streambuf* old_in = std::cin.rdbuf(in.rdbuf());
      muted_streams quiet;
      driver::run_command_line(static_cast<int>(args.size()), argv.data());
      driver::discard_translation();
      std::cin.rdbuf(old_in);
      std::cin.clear();
    }
    if (live_formula_nodes() != live)
      fail("the program left formula nodes behind");
  }
}
