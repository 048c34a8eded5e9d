/*
 * Walks every state reachable from the initial state. pending_ serves as a stack, and seen maps
 * each discovered state to its discovery number. A subclass decides through accepts_state() which
 * states are expanded and reported, and receives on_begin(), then on_state() and on_link() for
 * each expansion, then on_end().
 */
#include "fasttgbaalgos/generic_dfs.hh"

#include "fasttgba/fast_state_ptr.hh"

#include <cassert>
#include <memory>

namespace vesk
{
  generic_dfs::generic_dfs(const fasttgba* a) : automaton_(a)
  {
  }

  generic_dfs::~generic_dfs()
  {
    // Each state in seen carries the single reference the walk kept, the initial state included.
    for (auto& [s, n] : seen)
      s->release_reference();
  }

  void
  generic_dfs::push_state(const fasttgba_state* s)
  {
    pending_.push_back(s);
  }

  const fasttgba_state*
  generic_dfs::pop_state()
  {
    if (pending_.empty())
      return nullptr;
    const fasttgba_state* s = pending_.back();
    pending_.pop_back();
    return s;
  }

  void
  generic_dfs::traverse()
  {
    on_begin();
    const fasttgba_state* init = automaton_->initial_state();
    if (accepts_state(init))
      push_state(init);
    // The initial state is numbered 1 even when it is refused.
    seen.emplace(init, 1);
    int last = 1;
    while (const fasttgba_state* t = pop_state())
      {
        auto i = seen.find(t);
        assert(seen.find(t) != seen.end());
        int tn = i->second;
        std::unique_ptr<fasttgba_succ_iterator> it(automaton_->successors(t));
        on_state(t, tn, it.get());
        for (it->to_first(); !it->done(); it->to_next())
          {
            fast_state_ptr held(it->destination());
            // A new destination takes number last+1 before the acceptance test, so refused states
            // still use up numbers.
            auto [j, inserted] = seen.emplace(held.get(), last + 1);
            if (inserted)
              {
                // seen owns it from now on.
                const fasttgba_state* d = held.release();
                ++last;
                if (accepts_state(d))
                  {
                    push_state(d);
                    on_link(t, tn, d, last, it.get());
                  }
                continue;
              }
            // Edges to already numbered states are reported with their stored number. Nothing is
            // pushed, so no state is expanded twice.
            if (accepts_state(held.get()))
              on_link(t, tn, j->first, j->second, it.get());
          }
      }
    on_end();
  }
}
