#pragma once

#include "tgba/state.hh"
#include "tgbaalgos/dottydec.hh"
#include "tgbaalgos/emptiness.hh"

#include <list>
#include <map>
#include <utility>

namespace vesk
{
  // Draws an accepting run on the drawing of its automaton: every state
  // and transition the run visits is bold, blue when only the prefix
  // visits it, red when only the cycle does, violet for both, and its
  // label starts with the numbers of the run steps that visit it.  The
  // run must outlive the decorator.
  class tgba_run_dotty_decorator : public dotty_decorator
  {
  public:
    explicit tgba_run_dotty_decorator(const tgba_run* run);

    std::string state_attributes(const tgba* a, const state* s, int number,
                                 tgba_succ_iterator* si,
                                 const std::string& label,
                                 bool accepting) override;

    std::string transition_attributes(const tgba* a, const state* source,
                                      int source_number,
                                      const state* destination,
                                      int destination_number,
                                      tgba_succ_iterator* si,
                                      const std::string& label) override;

  private:
    // A step of the run and its number, counted from 1 across the prefix
    // and the cycle.
    using step_list = std::list<std::pair<tgba_run::steps::const_iterator,
                                          int>>;

    struct positions
    {
      step_list prefix_positions;
      step_list cycle_positions;
    };

    // The state of the step after i, which belongs to the prefix when
    // in_prefix.
    const state* next_state(tgba_run::steps::const_iterator i,
                            bool in_prefix) const;

    const tgba_run* run_;
    std::map<const state*, positions, state_less_functor> positions_;
  };
}
