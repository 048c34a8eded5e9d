/*
 * Reference counting for interned nodes; drop_reference reports reaching zero.
 */
#include "ltlast/refformula.hh"

namespace vesk::ltl
{
  void
  ref_formula::add_reference()
  {
    ++ref_counter_;
  }

  bool
  ref_formula::drop_reference()
  {
    assert(ref_counter_ > 0);
    --ref_counter_;
    return ref_counter_ == 0;
  }
}
