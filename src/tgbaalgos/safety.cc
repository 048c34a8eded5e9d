/*
 * Two tests on the shape of an automaton. is_guarantee reads a decomposition into strongly
 * connected components, building and computing one of its own when none is passed, and checks each
 * accepting component; is_weak_deterministic_safety walks the reachable transitions breadth-first
 * and stops at the first one whose acceptance is not the full set.
 */
#include "tgbaalgos/safety.hh"

#include "tgba/state.hh"
#include "tgba/state_ptr.hh"
#include "tgba/tgba.hh"
#include "tgbaalgos/scc.hh"
#include "tgbaalgos/stateset.hh"

#include <cassert>
#include <deque>
#include <memory>
#include <optional>

namespace vesk
{
  namespace
  {
    // s has exactly one transition, a self-loop on true.
    bool
    is_sink_on_true(const tgba* aut, const state* s)
    {
      std::unique_ptr<tgba_succ_iterator> it(aut->successors(s));
      it->to_first();
      // The state must have a successor; the condition is read before to_next moves the iterator
      // off it.
      assert(!it->done());
      const state_ptr dest(it->destination());
      bdd cond = it->transition_condition();
      it->to_next();
      return dest->compare(s) == 0 && it->done() && cond == bddtrue;
    }
  }

  bool
  is_guarantee(const tgba* aut, const scc_decomposition* sm)
  {
    std::optional<scc_decomposition> own;
    if (!sm)
      {
        // own lives until the function returns, so sm stays valid through the loop.
        own.emplace(aut);
        own->compute();
        sm = &*own;
      }
    for (unsigned n = 0; n < sm->component_count(); ++n)
      {
        if (!sm->is_accepting_component(n))
          continue;
        const scc_decomposition::state_list& states = sm->states_in(n);
        // A one-state accepting component whose loop is labelled by anything but true, or that has
        // a second transition, makes the test fail.
        if (states.size() != 1 || !is_sink_on_true(aut, states.front()))
          return false;
      }
    // An automaton with no accepting component passes.
    return true;
  }

  bool
  is_weak_deterministic_safety(const tgba* aut)
  {
    released_state_set seen;
    std::deque<const state*> queue;
    state_ptr init(aut->initial_state());
    seen.states.insert(init.get());
    queue.push_back(init.release());
    bdd all = aut->all_acceptance_conditions();
    while (!queue.empty())
      {
        const state* s = queue.front();
        queue.pop_front();
        std::unique_ptr<tgba_succ_iterator> it(aut->successors(s));
        for (it->to_first(); !it->done(); it->to_next())
          {
            // Acceptance must equal the full set exactly; one transition missing a condition
            // settles the answer.
            if (it->transition_acceptance() != all)
              return false;
            state_ptr d(it->destination());
            // Only a state not seen before is released from d into the queue, so seen and the
            // queue keep one copy of each state.
            if (seen.states.insert(d.get()).second)
              queue.push_back(d.release());
          }
      }
    return true;
  }
}
