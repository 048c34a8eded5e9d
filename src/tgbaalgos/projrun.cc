/*
 * Projects a run of a onto onto step by step: each state of the prefix and of the cycle is
 * replaced by its projection, while labels and acceptance conditions are copied unchanged.
 */
#include "tgbaalgos/projrun.hh"

#include "tgba/tgba.hh"
#include "tgbaalgos/emptiness.hh"

#include <cassert>
#include <memory>

namespace vesk
{
  namespace
  {
    void
    project_steps(const tgba* a, const tgba* onto, const tgba_run::steps& in,
                  tgba_run::steps& out)
    {
      for (const tgba_run::step& st: in)
        {
          const state* s = a->projected_state(st.s, onto);
          // onto takes no part in a.
          assert(s);
          out.push_back({s, st.label, st.acc});
        }
    }
  }

  tgba_run*
  project_run(const tgba* a, const tgba* onto, const tgba_run* run)
  {
    // Held here until both parts are projected; release hands the finished run to the caller.
    auto res = std::make_unique<tgba_run>();
    project_steps(a, onto, run->prefix, res->prefix);
    project_steps(a, onto, run->cycle, res->cycle);
    return res.release();
  }
}
