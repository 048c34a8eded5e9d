/*
 * Walks the reachable states of an automaton and reports them through overridable hooks, in two
 * independent class families. The breadth-first base leaves the order to enqueue_state and
 * dequeue_state and expands each state it takes with a fresh successor iterator. The depth-first
 * one keeps a stack of open iterators and handles one transition or one pop per loop turn. Both
 * keep in seen the first copy of every state with its number, free later copies at once, and
 * release seen when destroyed; the depth_first_stack subclass also tracks which numbers are on the
 * stack.
 */
#include "tgbaalgos/reachiter.hh"

#include "tgba/state_ptr.hh"
#include "tgbaalgos/stateset.hh"

#include <cassert>
#include <memory>

namespace vesk
{
  tgba_reachable_iterator::tgba_reachable_iterator(const tgba* a)
    : automaton_(a)
  {
  }

  tgba_reachable_iterator::~tgba_reachable_iterator()
  {
    release_states(seen);
  }

  void
  tgba_reachable_iterator::traverse()
  {
    // The callbacks may throw: every state and iterator is owned here until
    // seen (or the stack) owns it.
    int n = 0;
    on_start();
    state_ptr init(automaton_->initial_state());
    const state* i = init.get();
    // A refused initial state is still numbered 1, but nothing is queued, so only on_start and
    // on_end run.
    if (should_explore(i))
      enqueue_state(i);
    seen[i] = ++n;
    init.release();
    const state* t;
    while ((t = dequeue_state()))
      {
        assert(seen.find(t) != seen.end());
        int tn = seen[t];
        const std::unique_ptr<tgba_succ_iterator> si(
          automaton_->successors(t, nullptr, nullptr));
        on_state(t, tn, si.get());
        for (si->to_first(); !si->done(); si->to_next())
          {
            // current frees this copy at the end of the turn unless it becomes seen's own copy
            // below.
            state_ptr current(si->destination());
            auto s = seen.find(current.get());
            bool ws = should_explore(current.get());
            if (s != seen.end())
              {
                if (ws)
                  on_transition(t, tn, s->first, s->second, si.get());
              }
            else
              {
                const state* c = current.get();
                // A new state is numbered even when refused; seen takes ownership only after the
                // insertion succeeds.
                seen[c] = ++n;
                current.release();
                if (ws)
                  {
                    enqueue_state(c);
                    on_transition(t, tn, c, n, si.get());
                  }
              }
          }
      }
    on_end();
  }

  bool
  tgba_reachable_iterator::should_explore(const state*)
  {
    return true;
  }

  void
  tgba_reachable_iterator::on_start()
  {
  }

  void
  tgba_reachable_iterator::on_end()
  {
  }

  void
  tgba_reachable_iterator::on_state(const state*, int, tgba_succ_iterator*)
  {
  }

  void
  tgba_reachable_iterator::on_transition(const state*, int, const state*, int,
                                         const tgba_succ_iterator*)
  {
  }

  tgba_reachable_iterator_breadth_first::tgba_reachable_iterator_breadth_first(
    const tgba* a)
    : tgba_reachable_iterator(a)
  {
  }

  void
  tgba_reachable_iterator_breadth_first::enqueue_state(const state* s)
  {
    queue_.push_back(s);
  }

  const state*
  tgba_reachable_iterator_breadth_first::dequeue_state()
  {
    if (queue_.empty())
      return nullptr;
    const state* s = queue_.front();
    queue_.pop_front();
    return s;
  }

  tgba_reachable_iterator_depth_first::tgba_reachable_iterator_depth_first(
    const tgba* a)
    : automaton_(a)
  {
  }

  tgba_reachable_iterator_depth_first::~tgba_reachable_iterator_depth_first()
  {
    // Only an interrupted traversal leaves open iterators behind.
    for (stack_item& e : stack_)
      delete e.it;
    stack_.clear();
    release_states(seen);
  }

  void
  tgba_reachable_iterator_depth_first::traverse()
  {
    on_start();
    state_ptr init(automaton_->initial_state());
    const state* i = init.get();
    if (should_explore(i))
      push_state(i, 1);
    seen[i] = 1;
    init.release();
    int next = 2;
    while (!stack_.empty())
      {
        // The front of stack_ is its top. Its iterator stays on the transition just taken until
        // pop_state, run when the child is finished, advances it.
        stack_item& top = stack_.front();
        tgba_succ_iterator* si = top.it;
        if (si->done())
          {
            pop_state();
            continue;
          }
        const state* src = top.src;
        int src_n = top.src_n;
        state_ptr destination(si->destination());
        const state* c = destination.get();
        auto s = seen.find(c);
        if (s != seen.end())
          {
            // A copy of a state seen before, given back with destination.
            if (s->second != 0)
              on_transition(src, src_n, s->first, s->second, si);
            si->to_next();
            continue;
          }
        // The insertion comes before release, so destination still frees c if the insertion
        // throws.
        seen[c] = next;
        destination.release();
        if (!should_explore(c))
          {
            // Refused: remembered, but the number is not consumed.
            seen[c] = 0;
            si->to_next();
            continue;
          }
        int k = next++;
        on_transition(src, src_n, c, k, si);
        push_state(c, k);
      }
    on_end();
  }

  bool
  tgba_reachable_iterator_depth_first::should_explore(const state*)
  {
    return true;
  }

  void
  tgba_reachable_iterator_depth_first::on_start()
  {
  }

  void
  tgba_reachable_iterator_depth_first::on_end()
  {
  }

  void
  tgba_reachable_iterator_depth_first::on_state(const state*, int,
                                                tgba_succ_iterator*)
  {
  }

  void
  tgba_reachable_iterator_depth_first::on_transition(const state*, int,
                                                     const state*, int,
                                                     const tgba_succ_iterator*)
  {
  }

  void
  tgba_reachable_iterator_depth_first::push_state(const state* s, int n)
  {
    std::unique_ptr<tgba_succ_iterator> si(
      automaton_->successors(s, nullptr, nullptr));
    on_state(s, n, si.get());
    stack_.push_front({s, n, si.get()});
    // The stack owns it from now on.
    si.release();
    stack_.front().it->to_first();
  }

  void
  tgba_reachable_iterator_depth_first::pop_state()
  {
    const std::unique_ptr<tgba_succ_iterator> done(stack_.front().it);
    stack_.pop_front();
    // The parent's iterator still points at the transition to the state just popped; advancing it
    // here resumes the parent's scan.
    if (!stack_.empty())
      stack_.front().it->to_next();
  }

  tgba_reachable_iterator_depth_first_stack::
    tgba_reachable_iterator_depth_first_stack(const tgba* a)
    : tgba_reachable_iterator_depth_first(a)
  {
  }

  void
  tgba_reachable_iterator_depth_first_stack::push_state(const state* s, int n)
  {
    // Marked before the base push, so on_state, which runs inside that push, already sees n on the
    // stack.
    on_stack_.insert(n);
    tgba_reachable_iterator_depth_first::push_state(s, n);
  }

  void
  tgba_reachable_iterator_depth_first_stack::pop_state()
  {
    // Must read the front before the base pop removes it, since afterwards the front is the
    // parent.
    on_stack_.erase(stack_.front().src_n);
    tgba_reachable_iterator_depth_first::pop_state();
  }

  bool
  tgba_reachable_iterator_depth_first_stack::is_on_stack(int n) const
  {
    // A transition reported toward a number still on the stack leads back to a state whose
    // exploration is not finished yet.
    return on_stack_.find(n) != on_stack_.end();
  }
}
