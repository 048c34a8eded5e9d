/*
 * Gives acceptance mark names dense ids in order of first registration, and keeps both directions
 * of the mapping in two maps.
 */
#include "fasttgba/acc_dict.hh"

#include <cassert>

namespace vesk
{
  int
  acc_dict::register_name(const std::string& name)
  {
    // emplace inserts only a new name, so a repeated name returns its old id and next_id_ stays
    // put; for example "a", "b", "a" give 0, 1, 0.
    auto [i, inserted] = name_to_id_.emplace(name, next_id_);
    if (!inserted)
      return i->second;
    id_to_name_.emplace(next_id_, name);
    return next_id_++;
  }

  std::string
  acc_dict::name_of(int id) const
  {
    auto i = id_to_name_.find(id);
    if (i == id_to_name_.end())
      assert(false);
    return i->second;
  }
}
