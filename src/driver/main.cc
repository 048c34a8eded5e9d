// The command-line program: reads one formula, rewrites it, translates it
// with one of the timed translators and writes the automaton as Graphviz,
// or for synthesis as a UPPAAL-TIGA process with its query file and the
// completed drawing.

#include "driver/elapsed.hh"
#include "driver/input.hh"
#include "driver/options.hh"
#include "driver/outputs.hh"

#include "ltlvisit/apcollect.hh"
#include "ltlvisit/lunabbrev.hh"
#include "ltlvisit/nenoform.hh"
#include "ltlvisit/reduce.hh"
#include "ltlvisit/tostring.hh"
#include "misc/timer.hh"
#include "parser/default_environment.hh"
#include "parser/public.hh"
#include "tgba/bdddict.hh"
#include "tgba/tgbatba.hh"
#include "tgbaalgos/dotty.hh"
#include "tgbaalgos/mtl2dtgba_fm.hh"
#include "tgbaalgos/mtl2tgba_fm.hh"
#include "tgbaalgos/tgba2completed_ba.hh"
#include "tgbaalgos/tgba2uppaal.hh"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

namespace
{
  // Where "dot_output.gv" goes: the directory of the input file.
  std::string input_directory_prefix;

  // The run's dictionary and automata live until the process ends; kept
  // here so that they stay reachable to the end.
  vesk::bdd_dict* run_dict = nullptr;
  const vesk::tgba* run_automaton = nullptr;
  const vesk::tgba* run_proxy = nullptr;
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
        ltl::formula* plain = ltl::remove_logic_abbreviations(f);
        ltl::formula* g = ltl::to_negative_normal_form(plain, false);
        plain->release();
        ltl::formula* reduced = ltl::reduce_to_fixpoint(g, 1);
        g->release();
        ltl::formula* h = ltl::remove_logic_abbreviations(reduced);
        reduced->release();
        std::cout << std::endl;

        // Every event is controllable.
        ltl::proposition_set props;
        ltl::collect_atomic_props(h, &props);
        std::map<std::string, bool> controllable_events;
        for (const ltl::atomic_prop* p : props)
          controllable_events[ltl::formula_text(p)] = true;

        bool tiga = opt.synthesis && opt.unobservable;
        if (tiga)
          {
            // The process names its channels after the events: a name the
            // consumer cannot read is refused rather than written.
            auto check = [](const ltl::atomic_prop* p) {
              std::string name = ltl::formula_text(p);
              if (!driver::usable_channel_name(name))
                {
                  std::cerr << "Cannot use the event " << name
                            << " as a channel name in the UPPAAL-TIGA"
                               " process"
                            << std::endl;
                  std::exit(2);
                }
            };
            std::for_each(props.begin(), props.end(), check);
            std::for_each(opt.unobservable->begin(),
                          opt.unobservable->end(), check);
          }

        run_dict = new bdd_dict;
        if (opt.mode == 2 || opt.mode == 3)
          run_automaton = mtl2dtgba_fm(h, run_dict, opt.mode != 3, true, true,
                                       false, opt.unobservable, 1, &props,
                                       false);
        else
          run_automaton = mtl2tgba_fm(h, run_dict, opt.mode == 1, true, true,
                                      false, opt.unobservable, 1, &props,
                                      false);
        const tgba* a = run_automaton;
        if (opt.degeneralize)
          a = run_proxy = new tgba_sba_proxy(run_automaton);

        if (tiga)
          {
            std::ostringstream process;
            std::string query_error;
            tgba2uppaal(process, controllable_events, a, true, nullptr,
                        &query_error);
            if (!query_error.empty())
              {
                std::cerr << "Cannot write mtlsynthesis.q: " << query_error
                          << std::endl;
                status = 2;
              }
            std::cout << process.str();
            std::ostringstream drawing;
            tgba2completed_ba(drawing, controllable_events, a, true, nullptr);
            if (!driver::write_text_file("completed_BA.gv", drawing.str()))
              status = 2;
            std::cout << drawing.str();
          }
        else if (!opt.synthesis)
          {
            std::ostringstream dot;
            write_dotty(dot, a, opt.degeneralize, nullptr);
            if (!driver::write_text_file(input_directory_prefix
                                           + "dot_output.gv",
                                         dot.str()))
              status = 2;
            std::cout << "\ndot_output.gv:" << std::endl << dot.str();
          }
        h->release();
        f->release();
      }
    driver::release_proposition_set(opt.unobservable);

    timers.stop("construction");
    timers.write_report(std::cout);
  }
  return status;
}
