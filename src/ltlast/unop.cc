/*
 * Interns unary nodes in a table keyed by operation and operand address, so equal unops share one
 * node. intern takes over the operand reference, keeping it in a new node or releasing it on a
 * hit. The destructor erases the entry, then releases the operand.
 */
#include "ltlast/unop.hh"

#include "ltlast/live_dump.hh"
#include "ltlast/visitor.hh"

#include <map>
#include <ostream>
#include <utility>

namespace vesk::ltl
{
  namespace
  {
    using key = std::pair<unop::operation_kind, const formula*>;
    using table = std::map<key, unop*>;

    table&
    instances_table()
    {
      static table instances;
      return instances;
    }
  }

  unop::~unop()
  {
    table& instances = instances_table();
    // The key is built from the same two fields intern stored, so the entry is found.
    auto i = instances.find(key(op_, child_));
    assert(i != instances.end());
    instances.erase(i);
    child_->release();
  }

  formula*
  unop::intern(operation_kind op, formula* child)
  {
    table& instances = instances_table();
    key k(op, child);
    auto i = instances.find(k);
    if (i != instances.end())
      {
        child->release();
        return i->second->share();
      }
    unop* node = new unop(op, child);
    instances.emplace(k, node);
    return node->share();
  }

  void
  unop::dispatch(visitor& v)
  {
    v.handle(this);
  }

  void
  unop::dispatch(const_visitor& v) const
  {
    v.handle(this);
  }

  const char*
  unop::operation_label() const
  {
    switch (op_)
      {
      case Not:
        return "Not";
      case X:
        return "X";
      case F:
        return "F";
      case G:
        return "G";
      case Finish:
        return "Finish";
      }
    // Reached only with a value outside the enumeration.
    assert(0);
    return nullptr;
  }

  std::string
  unop::debug_text() const
  {
    return std::string("unop(") + operation_label() + ", "
      + child_->debug_text() + ")";
  }

  std::size_t
  unop::live_count()
  {
    return instances_table().size();
  }

  std::ostream&
  unop::print_live_nodes(std::ostream& os)
  {
    return dump_live_nodes(os, instances_table(), debug_text_of);
  }
}
