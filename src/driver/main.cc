// The command-line program: reads one formula, rewrites it, translates it
// with one of the timed translators and writes the automaton as Graphviz,
// or for synthesis as a UPPAAL-TIGA process with its query file and the
// completed drawing.  Then the timer table and the elapsed time.

#include "driver/elapsed.hh"
#include "driver/input.hh"
#include "driver/options.hh"
#include "driver/run.hh"

#include "misc/timer.hh"
#include "parser/default_environment.hh"
#include "parser/diagnostics.hh"
#include "parser/parse.hh"

#include <algorithm>
#include <iostream>
#include <string>

namespace
{
  // Where "dot_output.gv" goes: the directory of the input file.
  std::string input_directory_prefix;
}

int
main(int argc, char** argv)
{
  using namespace vesk;
  std::cout << "vesk " VESK_VERSION
               " -- timed LTL to timed Buchi automata, by the vesk developers"
            << "\n\n";
  int status = 0;
  {
    driver::elapsed_printer elapsed(std::cout);
    ltl::environment& env = ltl::default_environment::singleton();
    if (argc < 2)
      driver::usage_and_exit(argv[0]);
    timer_table timers;
    timers.start("construction");
    driver::options opt = driver::parse_options(argc, argv);

    std::string text = driver::read_input(opt.input);
    std::cout << "\nThe input formula f = " << text << std::endl;
    input_directory_prefix = driver::directory_prefix(opt.input);

    // The formula ends at the first carriage return; the diagnostics still
    // quote the whole text.
    std::replace(text.begin(), text.end(), '\r', '\0');
    ltl::parse_diagnostic_list diags;
    ltl::formula* f = ltl::parse_formula_text(text, diags, env, opt.debug);
    bool diagnosed = ltl::print_parse_diagnostics(std::cerr, text, diags);

    if (!f)
      status = 1;
    else
      {
        status = diagnosed ? 1 : 0;
        // An output file that could not be written is a failure, not a
        // success with a missing file.
        if (!driver::translate_and_write(f, opt, input_directory_prefix))
          status = 2;
        f->release();
      }
    driver::release_proposition_set(opt.unobservable);

    timers.stop("construction");
    timers.write_report(std::cout);
  }
  return status;
}
