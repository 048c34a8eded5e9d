/*
 * Keeps open components in a list whose front is the top, so push, pop, top and rem all work at
 * the front, and top asserts a non-empty stack.
 */
#include "tgbaalgos/gtec/sccstack.hh"

#include <cassert>

namespace vesk
{
  scc_stack::connected_component::connected_component(int index)
    : index(index), condition(bddfalse)
  {
  }

  void
  scc_stack::push(int index)
  {
    s.emplace_front(index);
  }

  void
  scc_stack::pop()
  {
    assert(!s.empty());
    s.pop_front();
  }

  scc_stack::connected_component&
  scc_stack::top()
  {
    assert(!s.empty());
    return s.front();
  }

  const scc_stack::connected_component&
  scc_stack::top() const
  {
    assert(!s.empty());
    return s.front();
  }

  std::list<const state*>&
  scc_stack::rem()
  {
    return top().rem;
  }

  std::size_t
  scc_stack::size() const
  {
    return s.size();
  }

  bool
  scc_stack::empty() const
  {
    return s.empty();
  }

  unsigned
  scc_stack::clear_rem()
  {
    unsigned n = 0;
    for (connected_component& c: s)
      {
        // The count is returned so that callers can remove these entries from their depth
        // statistic.
        n += c.rem.size();
        c.rem.clear();
      }
    return n;
  }
}
