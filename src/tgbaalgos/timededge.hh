#pragma once

#include <bdd.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vesk
{
  class bdd_dict;
  class tgba;
  class tgba_sba_proxy;
  class state;
  class tgba_succ_iterator;

  // The text of a conjunction of clock-constraint literals, joined by
  // " && " in variable order: "0" for false, "1" for true.
  std::string clock_guard_text(bdd cube, const bdd_dict* d);

  // The text of a conjunction of positive clock-reset literals, each as
  // its clock label and "=0", joined by " , ": "0" for false, "1" for true
  // (no clock reset).
  std::string clock_reset_text(bdd resets, const bdd_dict* d);

  // One edge of a timed writer: one event, one minterm of the clock guard.
  struct timed_edge
  {
    int source;
    int target;            // 0 stands for the sink state S0
    std::string event;
    std::string guard;     // "1" when unguarded
    std::string reset;     // "1" when no clock is reset; empty for sink edges
    bool controllable;
  };

  // The edge rule shared by the timed writers.  The events are the
  // variables of the dictionary's var_set, in variable order; a transition
  // condition is split into one edge per event it allows and per minterm of
  // its guard over the clock-constraint variables (cc_var_set), and a state
  // is completed towards the sink S0 for every event and clock valuation
  // that none of its transitions allows.
  class timed_edge_rule
  {
  public:
    // The map of controllable events is copied: the writers keep their own.
    timed_edge_rule(const bdd_dict* d,
                    const std::map<std::string, bool>& controllable_events);

    // The edges of the transition source -> target under cond, appended.
    void expand_transition(int source, int target, const bdd& cond,
                           std::vector<timed_edge>& out) const;

    // The sink edges of state n, whose successors si lists (si is walked
    // from its first transition to its end); true when there was one.
    bool complete_state(int n, tgba_succ_iterator* si,
                        std::vector<timed_edge>& out) const;

    // The events in variable order: (positive literal, text).
    const std::vector<std::pair<bdd, std::string>>& events() const
    {
      return events_;
    }

    // An event absent from the map counts as controllable.
    bool controllable(const std::string& event) const;

  private:
    // The cube of the clock-constraint variables that g depends on.
    bdd guard_variables(const bdd& g) const;

    // The edges on one event under part, the transition condition with
    // every event quantified away: one per minterm of its guard, with the
    // resets that remain.  Appends them and returns true, or returns false
    // and appends nothing when a minterm leaves more than one set of
    // resets (a condition joined from transitions that reset different
    // clocks).
    bool expand_part(int source, int target, const std::string& event,
                     const bdd& part, std::vector<timed_edge>& out) const;

    // True for true and for a conjunction of positive literals of
    // variables that are no clock constraints.
    bool is_reset_cube(bdd r) const;

    // The minterms of g over gv, in the package's satisfying-assignment
    // order: negative values first wherever the rest stays satisfiable,
    // positive values for the variables the rest leaves free.
    template <class F> void for_each_minterm(bdd g, const bdd& gv, F f) const;

    const bdd_dict* dict_;
    std::map<std::string, bool> controllable_events_;
    std::vector<std::pair<bdd, std::string>> events_;
  };

  // The accepting-state test of the timed writers: never accepting unless
  // mark_accepting; through the degeneralization proxy's own test when the
  // automaton is one (proxy not null); otherwise when the state's first
  // transition carries every acceptance condition.
  bool timed_state_accepting(const tgba* a, const tgba_sba_proxy* proxy,
                             bool mark_accepting, const state* s,
                             tgba_succ_iterator* si);
}
