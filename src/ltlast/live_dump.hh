#pragma once

#include "ltlast/formula.hh"

#include <algorithm>
#include <functional>
#include <ostream>
#include <vector>

namespace vesk::ltl
{
  // One line per live node of a unique table, in the table's order:
  // address, reference count and the text that text(key, node) gives.
  template<class Table, class Text>
  std::ostream&
  dump_live_nodes(std::ostream& os, const Table& instances, Text text)
  {
    for (const auto& [k, node] : instances)
      os << static_cast<const void*>(node) << " = " << node->reference_count()
         << " * " << text(k, node) << std::endl;
    return os;
  }

  // The debug text of the node, for the tables that print nothing else.
  inline auto debug_text_of = [](const auto&, const formula* node) {
    return node->debug_text();
  };

  // Operand sequences of the unique tables compare element by element as
  // addresses, a proper prefix being smaller.
  inline bool
  operand_sequence_less(const std::vector<formula*>& a,
                        const std::vector<formula*>& b)
  {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        std::less<const formula*>());
  }
}
