#pragma once

#include "tgbaalgos/reachiter.hh"

#include <bdd.h>

#include <cstdint>
#include <iosfwd>

namespace vesk
{
  class tgba;

  struct reachable_counts
  {
    unsigned transitions = 0;
    unsigned states = 0;

    // "transitions: " and "states: " lines.
    std::ostream& write(std::ostream& os) const;
  };

  struct reachable_sub_counts : reachable_counts
  {
    // Transitions expanded into complete assignments of every variable
    // that some condition uses.  With many variables this grows like 2^n:
    // it is kept in 64 bits and sticks at the largest value instead of
    // wrapping.
    std::uint64_t sub_transitions = 0;

    // A "sub trans.: " line, then the two lines of reachable_counts.
    std::ostream& write(std::ostream& os) const;
  };

  class stats_bfs : public tgba_reachable_iterator_breadth_first
  {
  public:
    stats_bfs(const tgba* a, reachable_counts& c);

    void on_state(const state* s, int n, tgba_succ_iterator* si) override;
    void on_transition(const state* in, int in_n, const state* out, int out_n,
                       const tgba_succ_iterator* si) override;

  private:
    reachable_counts* counts_;
  };

  class sub_stats_bfs : public stats_bfs
  {
  public:
    sub_stats_bfs(const tgba* a, reachable_sub_counts& c);

    void on_transition(const state* in, int in_n, const state* out, int out_n,
                       const tgba_succ_iterator* si) override;

  private:
    reachable_sub_counts* sub_counts_;
    // Every variable met so far in a transition condition.
    bdd seen_variables_;
  };

  reachable_counts count_reachable(const tgba* a);
  reachable_sub_counts count_reachable_with_subtransitions(const tgba* a);

  // The number of states: without traversal for number-labelled explicit
  // automata (every state they hold, reachable or not), else the reachable
  // ones.
  unsigned number_of_states(const tgba* a);
}
