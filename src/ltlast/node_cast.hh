#pragma once

#include "ltlast/formula.hh"

#include <type_traits>
#include <typeinfo>

namespace vesk::ltl
{
  // The node as a T, or null when it is another kind of node.  Every node
  // class is final, so comparing the dynamic type is enough: the rewriting
  // asks this millions of times, and a dynamic_cast walks the class
  // hierarchy each time.
  template<class T>
  T*
  node_cast(formula* f)
  {
    static_assert(std::is_final_v<T>);
    return f && typeid(*f) == typeid(T) ? static_cast<T*>(f) : nullptr;
  }

  template<class T>
  const T*
  node_cast(const formula* f)
  {
    static_assert(std::is_final_v<T>);
    return f && typeid(*f) == typeid(T) ? static_cast<const T*>(f) : nullptr;
  }
}
