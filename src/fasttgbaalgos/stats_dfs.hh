#pragma once

#include "fasttgbaalgos/generic_dfs.hh"

#include <cstdint>
#include <string>

namespace vesk
{
  // Counts the reachable states and transitions of a fast automaton.
  class stats_dfs : public generic_dfs
  {
  public:
    explicit stats_dfs(const fasttgba* a);

    bool accepts_state(const fasttgba_state*) override { return true; }
    void on_begin() override {}
    void on_end() override {}
    void on_state(const fasttgba_state*, int, fasttgba_succ_iterator*) override;
    void on_link(const fasttgba_state*, int, const fasttgba_state*, int,
                 const fasttgba_succ_iterator*) override;

    // "states,transitions", valid after traverse().
    std::string report() const;

  private:
    std::int64_t states_ = 0;
    std::int64_t transitions_ = 0;
  };
}
