#pragma once

#include <iosfwd>
#include <map>
#include <string>

namespace vesk
{
  class tgba;
  class state;
  class tgba_succ_iterator;

  // Attribute hooks of the UPPAAL-TIGA writer, kept for symmetry with the
  // Graphviz decorator; the writer stores one but the process text has no
  // attributes, so it never calls them.
  class tgba2uppaal_decorator
  {
  public:
    virtual ~tgba2uppaal_decorator();
    virtual std::string state_attributes(const tgba* a, const state* s,
                                         int number, tgba_succ_iterator* si,
                                         const std::string& label,
                                         bool accepting);
    virtual std::string transition_attributes(const tgba* a,
                                              const state* source,
                                              int source_number,
                                              const state* destination,
                                              int destination_number,
                                              tgba_succ_iterator* si,
                                              const std::string& label);
    static tgba2uppaal_decorator* shared_instance();
  };

  // Writes a as the UPPAAL-TIGA timed-automaton process "TBA": states S1,
  // S2, ... in breadth-first order, the sink S0 when some state does not
  // allow every event under every clock valuation, one edge per event and
  // guard minterm (uncontrollable events get "-u->"), and a comment line
  // listing the accepting states.  Also writes the query file
  // "mtlsynthesis.q" in the current directory (one control objective per
  // accepting state) and, when there are accepting states, a sentence
  // naming them on standard output.
  //
  // When query_file_error is given, it receives the reason (as strerror
  // gives it) when the query file could not be written, and is emptied
  // otherwise; the process text is written either way.
  std::ostream& tgba2uppaal(std::ostream& os,
                            const std::map<std::string, bool>&
                              controllable_events,
                            const tgba* a, bool mark_accepting,
                            tgba2uppaal_decorator* dd = nullptr,
                            std::string* query_file_error = nullptr);
}
