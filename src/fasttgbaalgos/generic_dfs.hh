#pragma once

#include "fasttgba/fasttgba.hh"
#include "fasttgba/fasttgba_state.hh"

#include <deque>
#include <unordered_map>

namespace vesk
{
  // One walk over the reachable part of a fast automaton.  States are
  // numbered from 1 when they are discovered and expanded last discovered
  // first; every transition between accepted states is reported once.  The
  // walk keeps one reference on every state it discovered and gives them
  // back when it is destroyed; the automaton must outlive it.
  class generic_dfs
  {
  public:
    explicit generic_dfs(const fasttgba* a);
    generic_dfs(const generic_dfs&) = delete;
    generic_dfs& operator=(const generic_dfs&) = delete;
    virtual ~generic_dfs();

    void traverse();

    virtual void push_state(const fasttgba_state* s);
    // Null when no state is left.
    virtual const fasttgba_state* pop_state();
    // A refused state is numbered but neither expanded nor reported.
    virtual bool accepts_state(const fasttgba_state* s) = 0;
    virtual void on_begin() = 0;
    virtual void on_end() = 0;
    // it is not positioned yet.
    virtual void on_state(const fasttgba_state* s, int n,
                          fasttgba_succ_iterator* it) = 0;
    // it stands on the transition reported.
    virtual void on_link(const fasttgba_state* in, int in_n,
                         const fasttgba_state* out, int out_n,
                         const fasttgba_succ_iterator* it) = 0;

  protected:
    const fasttgba* automaton_;
    std::deque<const fasttgba_state*> pending_;
    std::unordered_map<const fasttgba_state*, int, fasttgba_state_ptr_hash,
                       fasttgba_state_ptr_equal>
      seen;
  };
}
