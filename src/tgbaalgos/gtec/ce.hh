#pragma once

#include "tgbaalgos/emptiness.hh"
#include "tgbaalgos/emptiness_stats.hh"

#include <cstddef>
#include <iosfwd>

namespace vesk
{
  class couvreur99_status;

  // What an SCC-based check returns when it finds an accepting component.
  // It reads the check's search data: delete it before the check.
  class couvreur99_check_result : public emptiness_check_result,
                                  public acss_statistics
  {
  public:
    couvreur99_check_result(const couvreur99_status* ecs, option_values o);

    // A run inside the part of the automaton the search left: a cycle
    // through the accepting component that meets every acceptance
    // condition, and a shortest prefix from the initial state to it.
    tgba_run* accepting_run() override;
    // Appends the accepting cycle to the run being built.
    void accepting_cycle();

    // The live states numbered at or above the accepting component's root.
    unsigned search_space_states() const override;

    // The search counts, then the lengths of the last run built (0 before
    // any), recorded when it was built: the caller may have deleted it.
    void write_counts(std::ostream& os) const;

  private:
    const couvreur99_status* ecs_;
    tgba_run* run_ = nullptr;
    std::size_t prefix_length_ = 0;
    std::size_t cycle_length_ = 0;
  };
}
