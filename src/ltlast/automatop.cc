/*
 * Interns automaton-operator nodes in a static table ordered by automaton address, negation flag
 * and operand list. intern takes over an operand vector built by the caller. When an equal node
 * exists, the vector and its references are given back and the stored node is shared; otherwise
 * the vector becomes the new node's operands. The destructor removes the table entry, then
 * releases the operands and deletes the vector.
 */
#include "ltlast/automatop.hh"

#include "ltlast/live_dump.hh"
#include "ltlast/visitor.hh"

#include <algorithm>
#include <functional>
#include <map>
#include <ostream>
#include <tuple>

namespace vesk::ltl
{
  namespace
  {
    using key = std::tuple<const nfa*, bool, const automatop::vec*>;

    struct key_order
    {
      bool
      operator()(const key& a, const key& b) const
      {
        // std::less gives a total order on pointers, which plain < does not promise for unrelated
        // objects.
        std::less<const void*> lt;
        if (std::get<0>(a) != std::get<0>(b))
          return lt(std::get<0>(a), std::get<0>(b));
        if (std::get<1>(a) != std::get<1>(b))
          return std::get<1>(a) < std::get<1>(b);
        // Operand lists are compared by content through operand_sequence_less, not by vector
        // address, so two separate vectors with equal operands match one node.
        return operand_sequence_less(*std::get<2>(a), *std::get<2>(b));
      }
    };

    using table = std::map<key, automatop*, key_order>;

    table&
    instances_table()
    {
      static table instances;
      return instances;
    }
  }

  automatop::~automatop()
  {
    table& instances = instances_table();
    // The entry is found before the operands are released because the table's order reads the
    // operand vector; once it is released and deleted, this key could no longer be compared.
    auto i = instances.find(key(nfa_.get(), negated_, children_));
    assert(i != instances.end());
    instances.erase(i);
    for (formula* f : *children_)
      f->release();
    delete children_;
  }

  formula*
  automatop::intern(const nfa::ptr& nfa, vec* v, bool negated)
  {
    assert(nfa != 0);
    table& instances = instances_table();
    auto i = instances.find(key(nfa.get(), negated, v));
    if (i != instances.end())
      {
        for (formula* f : *v)
          f->release();
        delete v;
        return i->second->share();
      }
    automatop* node = new automatop(nfa, v, negated);
    // The key points at the same vector the node keeps, so the key stays valid as long as the node
    // does.
    instances.emplace(key(nfa.get(), negated, v), node);
    return node->share();
  }

  nfa::ptr
  automatop::automaton() const
  {
    assert(nfa_ != 0);
    return nfa_;
  }

  void
  automatop::dispatch(visitor& v)
  {
    v.handle(this);
  }

  void
  automatop::dispatch(const_visitor& v) const
  {
    v.handle(this);
  }

  std::string
  automatop::debug_text() const
  {
    // Example: a negated automaton named F over a and b gives "!F(AP(a), AP(b))".
    std::string text = negated_ ? "!" : "";
    text += nfa_->name() + "(";
    for (unsigned n = 0; n < children_->size(); ++n)
      {
        if (n)
          text += ", ";
        text += (*children_)[n]->debug_text();
      }
    return text + ")";
  }

  std::size_t
  automatop::live_count()
  {
    return instances_table().size();
  }

  std::ostream&
  automatop::print_live_nodes(std::ostream& os)
  {
    return dump_live_nodes(os, instances_table(), debug_text_of);
  }
}
