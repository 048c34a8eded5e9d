/*
 * Numbers atomic propositions by pointer, takes a reference on each one when it is first seen, and
 * gives all of them back in the destructor.
 */
#include "fasttgba/ap_dict.hh"

#include "ltlast/atomic_prop.hh"

#include <cassert>

namespace vesk
{
  ap_dict::~ap_dict()
  {
    for (auto& [id, p] : id_to_prop_)
      p->release();
  }

  int
  ap_dict::proposition_id(const ltl::atomic_prop* p)
  {
    // The key is the pointer, so two propositions count as one only when they are the same object;
    // share() runs only on first insertion, so asking again adds no reference.
    auto [i, inserted] = prop_to_id_.emplace(p, next_id_);
    if (!inserted)
      return i->second;
    p->share();
    id_to_prop_.emplace(next_id_, p);
    return next_id_++;
  }

  const ltl::atomic_prop*
  ap_dict::proposition_of(int id) const
  {
    auto i = id_to_prop_.find(id);
    if (i == id_to_prop_.end())
      assert(false);
    return i->second;
  }
}
