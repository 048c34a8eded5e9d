#pragma once

#include "fasttgbaalgos/ec/ec.hh"

#include <cstdint>
#include <memory>
#include <string>

namespace vesk
{
  class fasttgba;

  // What every sequential check keeps besides its own stacks: the instance
  // it asked its factory for, the part of it that it explores, its answer
  // and the counters its statistics line is made of.  A check counts only
  // what its search does; the other counters stay at 0.
  class sequential_ec : public ec
  {
  protected:
    using part_of = const fasttgba* (instance_automaton::*)() const;

    // Asks i for the check's instance and explores its part part.
    explicit sequential_ec(instance_automaton_factory* i,
                           part_of part = &instance_automaton::whole_automaton);

    // The eleven-field line of the SCC searches: the deepest stack, then
    // roots_max, live and dead (the largest root stack, the live states
    // and the dead ones, as each search measures them), then the updates,
    // the roots popped by merges, the components, the transitions, the
    // states, the memory estimate and the trivial components.
    std::string scc_statistics_csv(std::int64_t roots_max, std::int64_t live,
                                   std::int64_t dead) const;

    std::unique_ptr<instance_automaton> instance_;
    const fasttgba* a_;
    bool counterexample_found_ = false;
    std::int64_t dfs_depth_ = 0;
    std::uint64_t max_live_states_ = 0;
    std::uint64_t max_dfs_depth_ = 0;
    std::int64_t update_count_ = 0;
    std::int64_t merge_pop_count_ = 0;
    std::int64_t scc_count_ = 0;
    std::int64_t state_count_ = 0;
    std::int64_t transition_count_ = 0;
    std::int64_t max_memory_ = 0;
    std::int64_t trivial_scc_count_ = 0;
  };
}
