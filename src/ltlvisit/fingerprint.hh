#pragma once

#include "ltlast/formula.hh"

#include <cstdint>

namespace vesk::ltl
{
  // A 64-bit digest of a formula's structure: equal formulas get equal
  // digests whether or not they are the same node, so it also recognises a
  // formula that was freed and built again.  Reads nothing but the nodes:
  // no clock is allocated, no node is made.
  std::uint64_t structural_fingerprint(const formula* f);
}
