/*
 * Interns binary-operator nodes in a static table keyed by operation and the two operand
 * addresses. intern first puts symmetric operands into creation order. It then either shares an
 * existing node and gives back the operand references it was handed, or builds a node that keeps
 * them. The destructor removes the entry and releases both operands.
 */
#include "ltlast/binop.hh"

#include "ltlast/live_dump.hh"
#include "ltlast/visitor.hh"

#include <functional>
#include <map>
#include <ostream>
#include <tuple>
#include <utility>

namespace vesk::ltl
{
  namespace
  {
    using key = std::tuple<binop::operation_kind, const formula*, const formula*>;
    using table = std::map<key, binop*>;

    table&
    instances_table()
    {
      static table instances;
      return instances;
    }
  }

  binop::~binop()
  {
    table& instances = instances_table();
    // op_, first_ and second_ are const, so the rebuilt key equals the one used when the node was
    // made.
    auto i = instances.find(key(op_, first_, second_));
    assert(i != instances.end());
    instances.erase(i);
    first_->release();
    second_->release();
  }

  formula*
  binop::intern(operation_kind op, formula* first, formula* second)
  {
    // Xor and Equiv are symmetric: the older operand goes left, so that
    // both orders give one node and the printed operand order follows the
    // creation order of the operands, never their addresses.
    if ((op == Xor || op == Equiv) && formula_ptr_order()(second, first))
      std::swap(first, second);
    table& instances = instances_table();
    key k(op, first, second);
    auto i = instances.find(k);
    if (i != instances.end())
      {
        // The stored node already holds its own references to these operands, so the caller's
        // references are given back.
        first->release();
        second->release();
        return i->second->share();
      }
    binop* node = new binop(op, first, second);
    // The new node keeps the two references intern was handed and gives them back in its
    // destructor.
    instances.emplace(k, node);
    return node->share();
  }

  void
  binop::dispatch(visitor& v)
  {
    v.handle(this);
  }

  void
  binop::dispatch(const_visitor& v) const
  {
    v.handle(this);
  }

  const char*
  binop::operation_label() const
  {
    switch (op_)
      {
      case Xor:
        return "Xor";
      case Implies:
        return "Implies";
      case Equiv:
        return "Equiv";
      case U:
        return "U";
      case R:
        return "R";
      case W:
        return "W";
      case M:
        return "M";
      }
    // Reached only if op_ holds a value outside the enumeration.
    assert(0);
    return nullptr;
  }

  std::string
  binop::debug_text() const
  {
    // Example: U over a and b prints as "binop(U, AP(a), AP(b))".
    return std::string("binop(") + operation_label() + ", "
      + first_->debug_text() + ", " + second_->debug_text() + ")";
  }

  std::size_t
  binop::live_count()
  {
    return instances_table().size();
  }

  std::ostream&
  binop::print_live_nodes(std::ostream& os)
  {
    return dump_live_nodes(os, instances_table(), debug_text_of);
  }
}
