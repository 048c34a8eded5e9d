/*
 * Interns n-ary And and Or nodes so that equal operations over equal operand lists share one node.
 * intern normalizes the operand vector and looks it up in a process-wide table keyed by the
 * operation and a pointer to the node's own vector. The destructor removes that entry. Callers
 * hand over one reference per operand and get one reference to the result.
 */
#include "ltlast/multop.hh"

#include "ltlast/constant.hh"
#include "ltlast/live_dump.hh"
#include "ltlast/node_cast.hh"
#include "ltlast/visitor.hh"

#include <algorithm>
#include <functional>
#include <map>
#include <ostream>
#include <utility>

namespace vesk::ltl
{
  namespace
  {
    using key = std::pair<multop::operation_kind, const multop::vec*>;

    // Orders by operation, then by operand addresses; it reads through the vector pointers, so
    // every key's vector must still be alive while its entry is in the table.
    struct key_order
    {
      bool
      operator()(const key& a, const key& b) const
      {
        if (a.first != b.first)
          return a.first < b.first;
        return operand_sequence_less(*a.second, *b.second);
      }
    };

    using table = std::map<key, multop*, key_order>;

    table&
    instances_table()
    {
      static table instances;
      return instances;
    }
  }

  multop::~multop()
  {
    // The entry is erased before the operands are released and the vector deleted, because finding
    // it dereferences children_.
    table& instances = instances_table();
    auto i = instances.find(key(op_, children_));
    assert(i != instances.end());
    instances.erase(i);
    for (formula* f : *children_)
      f->release();
    delete children_;
  }

  formula*
  multop::intern(operation_kind op, formula* first, formula* second)
  {
    return intern(op, new vec{first, second});
  }

  formula*
  multop::intern(operation_kind op, vec* v)
  {
    // Flatten one level: operands of the same operation are spliced in at
    // the end, in their own order.
    vec kept;
    vec additions;
    kept.reserve(v->size());
    for (formula* f : *v)
      {
        const multop* m = node_cast<multop>(f);
        // The inner multop's operands are shared before it is released, so they outlive it.
        if (m && m->op_ == op)
          {
            for (formula* g : *m->children_)
              additions.push_back(g->share());
            m->release();
          }
        else
          kept.push_back(f);
      }
    kept.insert(kept.end(), additions.begin(), additions.end());

    // Sorting makes copies of one operand adjacent: And(a, And(b, a)) gives {a, b, a}, which the
    // loop below reduces to two entries, releasing the extra reference to a.
    std::sort(kept.begin(), kept.end(), formula_ptr_order());

    v->clear();
    for (formula* f : kept)
      {
        if (!v->empty() && v->back() == f)
          f->release();
        else
          v->push_back(f);
      }

    // An empty operand list yields the neutral constant: Or of nothing is false, And of nothing is
    // true.
    if (v->empty())
      {
        delete v;
        switch (op)
          {
          case Or:
            return constant::false_node();
          case And:
            return constant::true_node();
          }
        assert(0);
        return nullptr;
      }
    // A single operand comes back with the caller's reference, and no node is built.
    if (v->size() == 1)
      {
        formula* only = v->front();
        delete v;
        return only;
      }

    table& instances = instances_table();
    auto i = instances.find(key(op, v));
    if (i != instances.end())
      {
        for (formula* f : *v)
          f->release();
        delete v;
        return i->second->share();
      }
    multop* node = new multop(op, v);
    instances.emplace(key(op, v), node);
    return node->share();
  }

  void
  multop::dispatch(visitor& v)
  {
    v.handle(this);
  }

  void
  multop::dispatch(const_visitor& v) const
  {
    v.handle(this);
  }

  const char*
  multop::operation_label() const
  {
    switch (op_)
      {
      case Or:
        return "Or";
      case And:
        return "And";
      }
    assert(0);
    return nullptr;
  }

  std::string
  multop::debug_text() const
  {
    std::string text = std::string("multop(") + operation_label();
    for (const formula* f : *children_)
      text += ", " + f->debug_text();
    return text + ")";
  }

  std::size_t
  multop::live_count()
  {
    return instances_table().size();
  }

  std::ostream&
  multop::print_live_nodes(std::ostream& os)
  {
    return dump_live_nodes(os, instances_table(), debug_text_of);
  }
}
