/*
 * Decides counterexamples for the terminal and weak parts from the strength, SCC number and
 * acceptance data held in the explicit right component of a product state.
 */
#include "fasttgbaalgos/ec/concurec/part_tests.hh"

#include "fasttgba/fasttgba_explicit.hh"
#include "fasttgba/fasttgba_product.hh"

namespace vesk
{
  namespace
  {
    const fast_explicit_state*
    explicit_right(const fasttgba_state* s)
    {
      // A state that is not a product, or whose right component is not explicit, yields null, so
      // both tests answer false for it.
      auto p = dynamic_cast<const fast_product_state*>(s);
      if (!p)
        return nullptr;
      return dynamic_cast<const fast_explicit_state*>(p->right_state());
    }
  }

  bool
  is_accepting_terminal_state(const fasttgba_state* s)
  {
    const fast_explicit_state* r = explicit_right(s);
    return r && r->get_strength() == TERMINAL_SCC;
  }

  bool
  is_accepting_closing_edge(const fasttgba_state* s, const fasttgba_state* d)
  {
    const fast_explicit_state* rs = explicit_right(s);
    const fast_explicit_state* rd = explicit_right(d);
    // Only the source's accepting flag is read, because the equal SCC numbers already place d in
    // the same component.
    return rs && rd && rs->accepting_scc_ && rs->scc_ == rd->scc_;
  }
}
