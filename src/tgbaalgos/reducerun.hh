#pragma once

namespace vesk
{
  class tgba;
  struct tgba_run;

  // A new run of a, owned by the caller, from the accepting run org of a:
  // its cycle is the shortest end segment of org's cycle that still meets
  // every acceptance condition, closed by a shortest path, and its prefix
  // a shortest path from the initial state to that cycle.
  tgba_run* shorten_run(const tgba* a, const tgba_run* org);
}
