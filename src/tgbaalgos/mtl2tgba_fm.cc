/*
 * Translates a timed formula by one tableau run: timed_expansion is built from the options,
 * expand_states turns each pending state into transitions until none is left, and finish sets the
 * acceptance conditions and hands the automaton to the caller.
 */
#include "tgbaalgos/mtl2tgba_fm.hh"

#include "tgbaalgos/mtl_expansion.hh"

namespace vesk
{
  using namespace ltl;

  tgba_explicit_formula*
  mtl2tgba_fm(const formula* f, bdd_dict* dict, bool enumerate_letters,
              bool merge_equivalent_states, bool merge_by_label,
              bool fair_loop_approx, const proposition_set* unobservable_props,
              int reduce_options, const proposition_set* observable_props,
              bool one_transition_per_cube)
  {
    timed_expansion run(f, dict, fair_loop_approx, unobservable_props,
                        reduce_options, observable_props,
                        one_transition_per_cube);
    run.expand_states(enumerate_letters, merge_equivalent_states,
                      merge_by_label);
    return run.finish();
  }
}
