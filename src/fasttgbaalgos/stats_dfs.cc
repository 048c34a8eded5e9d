/*
 * Counts each expanded state and each reported link, so "states,transitions" holds once traverse()
 * has returned.
 */
#include "fasttgbaalgos/stats_dfs.hh"

namespace vesk
{
  stats_dfs::stats_dfs(const fasttgba* a) : generic_dfs(a)
  {
  }

  void
  stats_dfs::on_state(const fasttgba_state*, int, fasttgba_succ_iterator*)
  {
    ++states_;
  }

  void
  stats_dfs::on_link(const fasttgba_state*, int, const fasttgba_state*, int,
                     const fasttgba_succ_iterator*)
  {
    ++transitions_;
  }

  std::string
  stats_dfs::report() const
  {
    return std::to_string(states_) + "," + std::to_string(transitions_);
  }
}
