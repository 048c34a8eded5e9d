#pragma once

#include <iosfwd>
#include <map>
#include <string>

namespace vesk
{
  class tgba;
  class state;
  class tgba_succ_iterator;

  // Attribute hooks of the completed-automaton writer, with the texts of
  // the Graphviz decorator; the writer stores one but composes its own
  // attributes.
  class tgba2completed_ba_decorator
  {
  public:
    virtual ~tgba2completed_ba_decorator();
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
    static tgba2completed_ba_decorator* shared_instance();
  };

  // Draws a as the Graphviz cluster "cluster_TBA" (a subgraph statement, to
  // be placed in a larger drawing): one node S<n> per state, accepting
  // states with a double border, one edge per event and guard minterm,
  // labelled with the guard, the event and the resets; uncontrollable
  // edges are dashed.
  std::ostream& tgba2completed_ba(std::ostream& os,
                                  const std::map<std::string, bool>&
                                    controllable_events,
                                  const tgba* a, bool mark_accepting,
                                  tgba2completed_ba_decorator* dd = nullptr);
}
