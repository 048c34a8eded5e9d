/*
 * Releases the states left on a part search's stack and formats its counters as CSV columns.
 */
#include "fasttgbaalgos/ec/concurec/part_search.hh"

#include "fasttgbaalgos/ec/search.hh"

namespace vesk
{
  part_search::~part_search()
  {
    // The successor iterators are destroyed before the states they were built from are released.
    todo.clear();
    for (const fasttgba_state* s : H)
      s->release_reference();
  }

  std::string
  part_search::columns(std::uint32_t closing_column, const char* sep) const
  {
    // Zeros fill the columns this search does not measure.
    std::string res =
      csv_line(max_todo_, 0, max_h_, static_cast<std::int64_t>(dead_.size()),
               closing_column, 0, 0);
    res += sep;
    res += csv_line(transitions, states_entered, max_h_and_dead_, 0);
    return res;
  }
}
