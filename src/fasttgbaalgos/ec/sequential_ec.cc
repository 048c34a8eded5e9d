/*
 * Sets up what every sequential check shares and formats the eleven-field statistics line common
 * to its SCC searches.
 */
#include "fasttgbaalgos/ec/sequential_ec.hh"

#include "fasttgbaalgos/ec/search.hh"

namespace vesk
{
  sequential_ec::sequential_ec(instance_automaton_factory* i, part_of part)
    : instance_(i->make_instance())
  {
    // Calls the member part on the freshly made instance, whose lifetime instance_ holds.
    a_ = (instance_.get()->*part)();
  }

  std::string
  sequential_ec::scc_statistics_csv(std::int64_t roots_max, std::int64_t live,
                                    std::int64_t dead) const
  {
    return csv_line(max_dfs_depth_, roots_max, live, dead, update_count_,
                    merge_pop_count_, scc_count_, transition_count_,
                    state_count_, max_memory_, trivial_scc_count_);
  }
}
