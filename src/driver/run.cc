/*
 * Runs one translation. The formula is prepared and its propositions are collected, and their
 * channel names are checked when synthesis comes with a "-U" set. One of two translators then
 * builds the automaton, which may be wrapped in a degeneralizing proxy, and the result goes either
 * to the UPPAAL-TIGA writers or to Graphviz. The dictionary, automaton and proxy stay in
 * file-level pointers after the call, and discard_translation must free them before
 * translate_and_write runs again, because the next call asserts that no dictionary is left.
 */
#include "driver/run.hh"

#include "driver/outputs.hh"
#include "ltlvisit/apcollect.hh"
#include "ltlvisit/prepare.hh"
#include "ltlvisit/tostring.hh"
#include "tgba/bdddict.hh"
#include "tgba/tgbatba.hh"
#include "tgbaalgos/dotty.hh"
#include "tgbaalgos/mtl2dtgba_fm.hh"
#include "tgbaalgos/mtl2tgba_fm.hh"
#include "tgbaalgos/tgba2completed_ba.hh"
#include "tgbaalgos/tgba2uppaal.hh"

#include <cassert>
#include <iostream>
#include <map>
#include <sstream>

namespace vesk::driver
{
  namespace
  {
    // The run's dictionary and automata live until the process ends; kept
    // here so that they stay reachable to the end.
    bdd_dict* run_dict = nullptr;
    const tgba* run_automaton = nullptr;
    const tgba* run_proxy = nullptr;

    // The process names its channels after the events: a name its consumer
    // cannot read is refused rather than written.
    bool
    check_channel_name(const ltl::atomic_prop* p)
    {
      std::string name = ltl::formula_text(p);
      if (usable_channel_name(name))
        return true;
      std::cerr << "Cannot use the event " << name
                << " as a channel name in the UPPAAL-TIGA process"
                << std::endl;
      return false;
    }

    bool
    check_channel_names(const ltl::proposition_set& props,
                        const ltl::proposition_set& unobservable)
    {
      for (const ltl::atomic_prop* p : props)
        if (!check_channel_name(p))
          return false;
      for (const ltl::atomic_prop* p : unobservable)
        if (!check_channel_name(p))
          return false;
      return true;
    }
  }

  void
  discard_translation()
  {
    // The proxy is deleted before the automaton it was built on, and both before the dictionary
    // they used.
    delete run_proxy;
    run_proxy = nullptr;
    delete run_automaton;
    run_automaton = nullptr;
    delete run_dict;
    run_dict = nullptr;
  }

  run_outcome
  translate_and_write(const ltl::formula* f, const options& o,
                      const std::string& dot_directory)
  {
    assert(!run_dict && "the previous translation is not discarded");
    ltl::formula* h = ltl::prepare_input(f);
    std::cout << std::endl;

    // Every event is controllable.
    ltl::proposition_set props;
    ltl::collect_atomic_props(h, &props);
    std::map<std::string, bool> controllable_events;
    for (const ltl::atomic_prop* p : props)
      controllable_events[ltl::formula_text(p)] = true;

    // The process output needs both "-tiga" and a "-U" set, which may be empty; "-tiga" without
    // "-U" writes neither the process nor the Graphviz text.
    bool tiga = o.synthesis && o.unobservable;
    if (tiga && !check_channel_names(props, *o.unobservable))
      {
        // The refused path returns before any dictionary exists, so there is nothing for
        // discard_translation to free; only the prepared formula is given back.
        h->release();
        return run_outcome::refused;
      }

    run_dict = new bdd_dict;
    // Modes 2 and 3 use the second translator, whose third argument is true for "-under" and false
    // for "-over"; modes 0 and 1 use the first, whose third argument is true only for "-deter".
    if (o.mode == 2 || o.mode == 3)
      run_automaton = mtl2dtgba_fm(h, run_dict, o.mode != 3, true, true,
                                   false, o.unobservable, 1, &props, false);
    else
      run_automaton = mtl2tgba_fm(h, run_dict, o.mode == 1, true, true,
                                  false, o.unobservable, 1, &props, false);
    const tgba* a = run_automaton;
    // With degeneralization the writers get the proxy, while run_automaton keeps the automaton
    // underneath so that both can be deleted.
    if (o.degeneralize)
      a = run_proxy = new tgba_sba_proxy(run_automaton);

    bool written = true;
    if (tiga)
      {
        std::ostringstream process;
        std::string query_error;
        tgba2uppaal(process, controllable_events, a, true, nullptr,
                    &query_error);
        // A query error does not stop the run: the process and drawing are still produced, and the
        // outcome becomes not_written.
        if (!query_error.empty())
          {
            std::cerr << "Cannot write mtlsynthesis.q: " << query_error
                      << std::endl;
            written = false;
          }
        std::cout << process.str();
        std::ostringstream drawing;
        tgba2completed_ba(drawing, controllable_events, a, true, nullptr);
        // The &= keeps an earlier failure, so one failed file is enough for not_written.
        written &= write_text_file("completed_BA.gv", drawing.str());
        std::cout << drawing.str();
      }
    else if (!o.synthesis)
      {
        std::ostringstream dot;
        write_dotty(dot, a, o.degeneralize, nullptr);
        written &= write_text_file(dot_directory + "dot_output.gv",
                                   dot.str());
        std::cout << "\ndot_output.gv:" << std::endl << dot.str();
      }
    // h is released on every path that reaches the end; f remains the caller's.
    h->release();
    return written ? run_outcome::written : run_outcome::not_written;
  }
}
