/*
 * Provides the two constant formulas as function-local singletons, each created on its first call.
 */
#include "ltlast/constant.hh"

#include "ltlast/visitor.hh"

namespace vesk::ltl
{
  formula*
  constant::false_node()
  {
    // Never deleted: the constants outlive every holder.
    static constant* const node = new constant(0);
    // The node is returned without share(): constant derives from formula directly, whose
    // reference hooks do nothing, so no count exists and release never deletes it.
    return node;
  }

  formula*
  constant::true_node()
  {
    static constant* const node = new constant(1);
    return node;
  }

  void
  constant::dispatch(visitor& v)
  {
    v.handle(this);
  }

  void
  constant::dispatch(const_visitor& v) const
  {
    v.handle(this);
  }

  const char*
  constant::value_text() const
  {
    switch (value_)
      {
      case 0:
        return "0";
      case 1:
        return "1";
      }
    // Reached only if value_ is neither 0 nor 1, and the two factories build only those values.
    assert(0);
    return nullptr;
  }

  std::string
  constant::debug_text() const
  {
    return std::string("constant(") + value_text() + ")";
  }
}
