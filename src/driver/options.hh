#pragma once

#include "ltlvisit/apcollect.hh"

#include <optional>
#include <string>

namespace vesk::driver
{
  // What the command line asks for.
  struct options
  {
    bool debug = false;
    bool degeneralize = false;   // "-DS" or "-tiga"
    bool synthesis = false;      // "-tiga"
    int mode = 0;                // 1 "-deter", 2 "-under", 3 "-over"
    // The last "-U" set (owning one reference per proposition), or null
    // when no "-U" was given; an empty set still counts as given.
    ltl::proposition_set* unobservable = nullptr;
    std::string input;           // a file name, or "-" for standard input
  };

  // Reads the options from argv[1] on; the first argument that is no
  // option is the input, and what follows it is ignored.  With no
  // argument, or when an option is the last argument, prints the usage
  // text on standard error and returns nothing: the program then ends with
  // status 2.
  std::optional<options> parse_options(int argc, char** argv);

  // Gives back the propositions of a "-U" set and deletes it.
  void release_proposition_set(ltl::proposition_set* s);

  void print_usage(const char* program);
}
