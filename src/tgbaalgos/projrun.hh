#pragma once

namespace vesk
{
  class tgba;
  struct tgba_run;

  // The run of onto, owned by the caller, that run (a run of a) stands
  // for: each state projected with a->projected_state.  onto must be a or
  // an automaton a is built from, so that every state projects.
  tgba_run* project_run(const tgba* a, const tgba* onto, const tgba_run* run);
}
