#pragma once

#include <iosfwd>

namespace vesk
{
  class tgba;
  struct tgba_run;

  // Follows run through a from the initial state and prints it, step by
  // step; true when it is an accepting run of a.  Without debug the
  // listing is that of write_run and stops where the run fails; with
  // debug each state is numbered, repeated states name their earlier
  // numbers, and every defect is explained.  A run without cycle is
  // refused at once.
  bool replay_run(std::ostream& os, const tgba* a, const tgba_run* run,
                  bool debug = false);
}
