#include "tgbaalgos/reachiter.hh"

#include <cassert>

namespace vesk
{
  namespace
  {
    void
    release_keys(state_number_map& seen)
    {
      // Erase before release: a released key must not stay in a hashed
      // container that might still look at it.
      auto i = seen.begin();
      while (i != seen.end())
        {
          const state* s = i->first;
          i = seen.erase(i);
          s->release();
        }
    }
  }

  tgba_reachable_iterator::tgba_reachable_iterator(const tgba* a)
    : automaton_(a)
  {
  }

  tgba_reachable_iterator::~tgba_reachable_iterator()
  {
    release_keys(seen);
  }

  void
  tgba_reachable_iterator::traverse()
  {
    int n = 0;
    on_start();
    state* i = automaton_->initial_state();
    if (should_explore(i))
      enqueue_state(i);
    seen[i] = ++n;
    const state* t;
    while ((t = dequeue_state()))
      {
        assert(seen.find(t) != seen.end());
        int tn = seen[t];
        tgba_succ_iterator* si = automaton_->successors(t, nullptr, nullptr);
        on_state(t, tn, si);
        for (si->to_first(); !si->done(); si->to_next())
          {
            const state* current = si->destination();
            auto s = seen.find(current);
            bool ws = should_explore(current);
            if (s != seen.end())
              {
                if (ws)
                  on_transition(t, tn, s->first, s->second, si);
                current->release();
              }
            else
              {
                seen[current] = ++n;
                if (ws)
                  {
                    enqueue_state(current);
                    on_transition(t, tn, current, n, si);
                  }
              }
          }
        delete si;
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
    release_keys(seen);
  }

  void
  tgba_reachable_iterator_depth_first::traverse()
  {
    on_start();
    state* i = automaton_->initial_state();
    if (should_explore(i))
      push_state(i, 1);
    seen[i] = 1;
    int next = 2;
    while (!stack_.empty())
      {
        stack_item& top = stack_.front();
        tgba_succ_iterator* si = top.it;
        if (si->done())
          {
            pop_state();
            continue;
          }
        const state* src = top.src;
        int src_n = top.src_n;
        const state* c = si->destination();
        auto s = seen.find(c);
        if (s != seen.end())
          {
            c->release();
            if (s->second != 0)
              on_transition(src, src_n, s->first, s->second, si);
            si->to_next();
            continue;
          }
        seen[c] = next;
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
    tgba_succ_iterator* si = automaton_->successors(s, nullptr, nullptr);
    on_state(s, n, si);
    stack_.push_front({s, n, si});
    si->to_first();
  }

  void
  tgba_reachable_iterator_depth_first::pop_state()
  {
    delete stack_.front().it;
    stack_.pop_front();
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
    on_stack_.insert(n);
    tgba_reachable_iterator_depth_first::push_state(s, n);
  }

  void
  tgba_reachable_iterator_depth_first_stack::pop_state()
  {
    on_stack_.erase(stack_.front().src_n);
    tgba_reachable_iterator_depth_first::pop_state();
  }

  bool
  tgba_reachable_iterator_depth_first_stack::is_on_stack(int n) const
  {
    return on_stack_.find(n) != on_stack_.end();
  }
}
