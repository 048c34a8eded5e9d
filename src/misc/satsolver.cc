#include "misc/satsolver.hh"

#include <cassert>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace vesk
{
  namespace
  {
    bool
    shell_safe(char c)
    {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
        || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.'
        || c == '/' || c == '+' || c == ',' || c == ':' || c == '@'
        || c == '%';
    }

    // A name made only of harmless characters stays as it is (the usual
    // case); any other goes between single quotes, where the shell
    // interprets nothing, a single quote being written as '\''.
    std::string
    quoted_for_shell(const std::string& name)
    {
      // An empty name is never left bare: it becomes '' so the shell still sees an argument.
      bool safe = !name.empty();
      for (char c : name)
        safe = safe && shell_safe(c);
      if (safe)
        return name;
      std::string q = "'";
      for (char c : name)
        if (c == '\'')
          q += "'\\''";
        else
          q += c;
      q += '\'';
      return q;
    }
  }

  void
  satsolver_command::shell_quoted::write_to(std::ostream& os,
                                            const char* pos) const
  {
    assert(inner);
    std::ostringstream name;
    // The inner printable is written to a string first, so the whole name is checked and quoted at
    // once.
    inner->write_to(name, pos);
    os << quoted_for_shell(name.str());
  }

  satsolver_command::satsolver_command()
  {
    const char* env = std::getenv("VESK_SATSOLVER");
    if (!env)
      {
        // The default template contains both directives, so it skips the checks below.
        template_ = "glucose %I >%O";
        return;
      }
    template_ = env;
    note_directives(template_.c_str());
    if (!directive_seen['I'])
      throw std::runtime_error("VESK_SATSOLVER should contain %I to "
                               "indicate how to use the input filename.");
    if (!directive_seen['O'])
      throw std::runtime_error("VESK_SATSOLVER should contain %O to "
                               "indicate how to use the output filename.");
  }

  std::string
  satsolver_command::command_text(const printable* in, const printable* out)
  {
    // The member wrappers are rebound at every call and hold the caller's pointers during this
    // expansion.
    in_.inner = in;
    out_.inner = out;
    bind_directive('I', &in_);
    bind_directive('O', &out_);
    std::ostringstream command;
    // out_stream points at the local stream only while expand runs, and is reset before the stream
    // is destroyed.
    out_stream = &command;
    expand(template_.c_str());
    out_stream = nullptr;
    return command.str();
  }

  int
  satsolver_command::run(const printable* in, const printable* out)
  {
    return std::system(command_text(in, out).c_str());
  }

  int
  run_sat_solver(const printable* in, const printable* out)
  {
    static std::unique_ptr<satsolver_command> instance;
    if (!instance)
      instance = std::make_unique<satsolver_command>();
    return instance->run(in, out);
  }

  namespace
  {
    std::vector<int>
    read_solution(std::istream& in)
    {
      std::vector<int> model;
      for (;;)
        {
          // At the start of a line, or at a token that was not a number.
          int c = in.peek();
          if (c == std::istream::traits_type::eof())
            return model;
          if (c == 'v')
            {
              in.get();
              // A "v" that no space follows, as in "vars", falls through and its line is skipped
              // like any other line.
              if (in.peek() == ' ')
                {
                  in.get();
                  int lit;
                  while (in >> lit)
                    {
                      if (lit == 0)
                        return model;
                      model.push_back(lit);
                    }
                  // A model that the end of input cuts off before its 0 is returned as read.
                  if (in.eof())
                    return model;
                  // After a token that is not a number, the loop resumes at that token: the rest
                  // of its line is skipped unless the token begins with "v ".
                  in.clear();
                  continue;
                }
            }
          in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        }
    }
  }

  std::vector<int>
  read_sat_solution(const char* filename)
  {
    assert(filename);
    if (std::string(filename) == "-")
      return read_solution(std::cin);
    std::ifstream in(filename);
    if (!in)
      return {};
    return read_solution(in);
  }
}
