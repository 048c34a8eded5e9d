#pragma once

#include "misc/formater.hh"
#include "misc/printable.hh"

#include <string>
#include <vector>

namespace vesk
{
  // The command line of an external SAT solver: a template with %I for the
  // input file name and %O for the output file name, taken from the
  // environment variable VESK_SATSOLVER or else "glucose %I >%O".  The
  // template is the user's to choose; the file names are quoted for the
  // shell, so that blanks or shell characters in a name cannot change the
  // command.
  class satsolver_command final : public formater
  {
  public:
    // Reads VESK_SATSOLVER (and copies it).  Throws std::runtime_error when
    // the value lacks %I or %O.
    satsolver_command();

    // The command that run would execute.
    std::string command_text(const printable* in, const printable* out);
    // Runs the command through the shell and returns its status as
    // std::system gives it.
    int run(const printable* in, const printable* out);

  private:
    // Writes what the wrapped printable writes, quoted for the shell.
    class shell_quoted final : public printable
    {
    public:
      const printable* inner = nullptr;
      void write_to(std::ostream& os, const char* pos) const override;
    };

    std::string template_;
    shell_quoted in_;
    shell_quoted out_;
  };

  // Runs the process-wide solver command, created at the first call (a
  // call whose creation throws leaves none, and the next call tries again).
  int run_sat_solver(const printable* in, const printable* out);

  // The literals of the model in the solver's answer: the numbers of the
  // lines starting with "v ", up to the first 0.  "-" reads standard
  // input; a file that cannot be opened gives an empty model.
  std::vector<int> read_sat_solution(const char* filename);
}
