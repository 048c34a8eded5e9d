#include "driver/command_line.hh"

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
#include <optional>
#include <string>

namespace vesk::driver
{
  namespace
  {
    // Where "dot_output.gv" goes: the directory of the input file.
    std::string input_directory_prefix;
  }

  int
  run_command_line(int argc, char** argv)
  {
    std::cout << "vesk " VESK_VERSION
                 " -- timed LTL to timed Buchi automata, by the vesk developers"
              << "\n\n";
    // A run that stops early prints neither the timer table nor the time.
    elapsed_printer elapsed(std::cout);
    auto stop = [&elapsed](int status) {
      elapsed.dismiss();
      return status;
    };
    ltl::environment& env = ltl::default_environment::singleton();
    timer_table timers;
    timers.start("construction");
    std::optional<options> parsed = parse_options(argc, argv);
    if (!parsed)
      return stop(2);
    const options& opt = *parsed;
    // The "-U" set goes back whichever way the run ends.
    struct unobservable_guard
    {
      ltl::proposition_set* set;
      ~unobservable_guard() { release_proposition_set(set); }
    } unobservable{opt.unobservable};

    std::optional<std::string> input = read_input(opt.input);
    if (!input)
      return stop(2);
    std::string& text = *input;
    std::cout << "\nThe input formula f = " << text << std::endl;
    input_directory_prefix = directory_prefix(opt.input);

    // The formula ends at the first carriage return; the diagnostics still
    // quote the whole text.
    std::replace(text.begin(), text.end(), '\r', '\0');
    ltl::parse_diagnostic_list diags;
    ltl::formula* f = ltl::parse_formula_text(text, diags, env, opt.debug);
    bool diagnosed = ltl::print_parse_diagnostics(std::cerr, text, diags);

    int status = 1;
    if (f)
      {
        status = diagnosed ? 1 : 0;
        run_outcome outcome =
          translate_and_write(f, opt, input_directory_prefix);
        f->release();
        if (outcome == run_outcome::refused)
          return stop(2);
        // An output file that could not be written is a failure, not a
        // success with a missing file.
        if (outcome == run_outcome::not_written)
          status = 2;
      }

    timers.stop("construction");
    timers.write_report(std::cout);
    return status;
  }
}
