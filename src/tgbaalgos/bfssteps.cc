/*
 * Runs a breadth-first search from a start state, recording for each newly reached state the step
 * that first reached it, and on the first goal transition rebuilds the path by walking those steps
 * back to start.
 */
#include "tgbaalgos/bfssteps.hh"

#include "tgba/succiter.hh"
#include "tgba/tgba.hh"

#include <cassert>
#include <deque>
#include <memory>

namespace vesk
{
  const state*
  bfs_steps::find_path(const state* start, std::list<tgba_run::step>& out)
  {
    // start has no father: reaching it again queues it once more.
    std::deque<const state*> todo{start};
    father_map father;
    while (!todo.empty())
      {
        const state* src = todo.front();
        todo.pop_front();
        std::unique_ptr<tgba_succ_iterator> i(a_->successors(src));
        for (i->to_first(); !i->done(); i->to_next())
          {
            // is_goal is asked before the visited test, so a goal transition may lead back to a
            // state already seen, start included.
            const state* dest = admit(i->destination());
            if (!dest)
              continue;
            tgba_run::step st{src, i->transition_condition(),
                              i->transition_acceptance()};
            if (is_goal(st, dest))
              {
                build_path(father, st, start, out);
                return dest;
              }
            // Only the first step reaching a state is kept, so every path rebuilt is a shortest
            // one.
            if (father.emplace(dest, st).second)
              todo.push_back(dest);
          }
      }
    return nullptr;
  }

  void
  bfs_steps::build_path(const father_map& father, tgba_run::step& last,
                        const state* start, std::list<tgba_run::step>& out)
  {
    std::list<tgba_run::step> path;
    tgba_run::step current = last;
    for (;;)
      {
        path.push_front({current.s->duplicate(), current.label, current.acc});
        // start is tested before its father is looked up, so a father recorded for start when it
        // was reached again is never followed.
        if (current.s == start)
          break;
        auto it = father.find(current.s);
        assert(it != father.end());
        current = it->second;
      }
    out.splice(out.end(), path);
  }
}
