/*
 * Tests the reachable states of an automaton for determinism and completeness by a breadth-first
 * walk. state_search owns one copy of every state it meets: meet keeps a destination only if no
 * equal state is in the set yet, queues it, and the destructor gives them all back. Both tests go
 * through each state's outgoing conditions: the determinism test removes each condition from what
 * is still available, and the completeness test removes them all and checks that nothing is left.
 */
#include "tgbaalgos/isdet.hh"

#include "misc/bddop.hh"
#include "tgba/state_ptr.hh"
#include "tgba/tgba.hh"
#include "tgbaalgos/stateset.hh"

#include <deque>
#include <memory>

namespace vesk
{
  namespace
  {
    // A breadth-first search over the reachable states that owns one copy
    // of each state met and gives them all back at the end.
    class state_search
    {
    public:
      explicit state_search(const tgba* a)
      {
        meet(a->initial_state());
      }

      state_search(const state_search&) = delete;
      state_search& operator=(const state_search&) = delete;

      ~state_search() { release_states(seen_); }

      // The next state to look at, or null.
      const state*
      next()
      {
        if (queue_.empty())
          return nullptr;
        const state* s = queue_.front();
        queue_.pop_front();
        return s;
      }

      // Enters d, which the search takes over.
      void
      meet(const state* d)
      {
        // If the set already holds an equal state, the guard gives d back on return; otherwise its
        // release() hands d over to the set.
        state_ptr owned(d);
        if (!seen_.insert(d).second)
          return;
        owned.release();
        queue_.push_back(d);
      }

    private:
      state_hash_set seen_;
      std::deque<const state*> queue_;
    };
  }

  unsigned
  count_nondeterministic_states(const tgba* a, bool count_all)
  {
    unsigned count = 0;
    state_search search(a);
    while (const state* s = search.next())
      {
        const std::unique_ptr<tgba_succ_iterator> i(a->successors(s));
        bdd available = bddtrue;
        bool nondeterministic = false;
        for (i->to_first(); !i->done(); i->to_next())
          {
            if (!nondeterministic)
              {
                bdd c = i->transition_condition();
                // A condition stays deterministic only while it lies inside what earlier ones
                // left: with a then !a, available goes true, !a, false; a second a would fail the
                // test.
                if (bdd_entails(c, available))
                  available &= !c;
                else
                  nondeterministic = true;
              }
            // Destinations are still met after nondeterminism is found, so the count reaches every
            // state.
            search.meet(i->destination());
          }
        if (nondeterministic)
          {
            ++count;
            if (!count_all)
              break;
          }
      }
    return count;
  }

  unsigned
  nondeterministic_state_total(const tgba* a)
  {
    return count_nondeterministic_states(a, true);
  }

  bool
  is_deterministic_automaton(const tgba* a)
  {
    return count_nondeterministic_states(a, false) == 0;
  }

  bool
  is_complete_automaton(const tgba* a)
  {
    state_search search(a);
    while (const state* s = search.next())
      {
        const std::unique_ptr<tgba_succ_iterator> i(a->successors(s));
        bdd available = bddtrue;
        for (i->to_first(); !i->done(); i->to_next())
          {
            available &= !i->transition_condition();
            search.meet(i->destination());
          }
        // A state with no transitions leaves available at bddtrue and fails here.
        if (available != bddfalse)
          return false;
      }
    return true;
  }
}
