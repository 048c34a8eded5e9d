#pragma once

#include "tgba/state.hh"
#include "tgba/tgba.hh"

#include <deque>
#include <unordered_map>
#include <unordered_set>

namespace vesk
{
  // Number of every state met so far, keyed by state equality.  The map
  // owns its keys: the first copy of each state that a traversal obtained.
  using state_number_map =
    std::unordered_map<const state*, int, state_hash_functor,
                       state_equal_functor>;

  // Breadth-first exploration of the reachable part of an automaton.
  // Subclasses override the hooks; the initial state is number 1 and the
  // others are numbered in order of first discovery.  States passed to the
  // hooks belong to the iterator.
  class tgba_reachable_iterator
  {
  public:
    explicit tgba_reachable_iterator(const tgba* a);
    tgba_reachable_iterator(const tgba_reachable_iterator&) = delete;
    tgba_reachable_iterator& operator=(const tgba_reachable_iterator&) = delete;
    virtual ~tgba_reachable_iterator();

    virtual void traverse();

    virtual void enqueue_state(const state* s) = 0;
    // Null when nothing is left.
    virtual const state* dequeue_state() = 0;

    // Asked for every destination, seen or not; a refused state is still
    // numbered but never expanded, and its transitions are not reported.
    virtual bool should_explore(const state* s);

    virtual void on_start();
    virtual void on_end();
    // si is not positioned yet.
    virtual void on_state(const state* s, int n, tgba_succ_iterator* si);
    // si is positioned on the transition reported.
    virtual void on_transition(const state* in, int in_n, const state* out,
                               int out_n, const tgba_succ_iterator* si);

  protected:
    const tgba* automaton_;
    state_number_map seen;
  };

  class tgba_reachable_iterator_breadth_first : public tgba_reachable_iterator
  {
  public:
    explicit tgba_reachable_iterator_breadth_first(const tgba* a);

    void enqueue_state(const state* s) override;
    const state* dequeue_state() override;

  protected:
    std::deque<const state*> queue_;
  };

  // Depth-first exploration with a stack of open successor iterators.
  // Explored states are numbered 1, 2, ... in the order they are first
  // met; refused states are kept with number 0 and never reported.  The
  // transition to a new state is reported before that state's on_state.
  class tgba_reachable_iterator_depth_first
  {
  public:
    explicit tgba_reachable_iterator_depth_first(const tgba* a);
    tgba_reachable_iterator_depth_first(
      const tgba_reachable_iterator_depth_first&) = delete;
    tgba_reachable_iterator_depth_first&
    operator=(const tgba_reachable_iterator_depth_first&) = delete;
    virtual ~tgba_reachable_iterator_depth_first();

    virtual void traverse();
    virtual bool should_explore(const state* s);
    virtual void on_start();
    virtual void on_end();
    virtual void on_state(const state* s, int n, tgba_succ_iterator* si);
    virtual void on_transition(const state* in, int in_n, const state* out,
                               int out_n, const tgba_succ_iterator* si);
    virtual void push_state(const state* s, int n);
    virtual void pop_state();

  protected:
    struct stack_item
    {
      const state* src;
      int src_n;
      tgba_succ_iterator* it;
    };

    const tgba* automaton_;
    state_number_map seen;
    std::deque<stack_item> stack_;
  };

  // The depth-first iterator that also knows which numbers are on its
  // stack.
  class tgba_reachable_iterator_depth_first_stack
    : public tgba_reachable_iterator_depth_first
  {
  public:
    explicit tgba_reachable_iterator_depth_first_stack(const tgba* a);

    void push_state(const state* s, int n) override;
    void pop_state() override;

    bool is_on_stack(int n) const;

  private:
    std::unordered_set<int> on_stack_;
  };
}
