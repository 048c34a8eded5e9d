#pragma once

#include "ltlast/binop.hh"
#include "ltlast/node_cast.hh"
#include "ltlast/unop.hh"

namespace vesk::ltl
{
  // f as a unop of kind op, or null (f may be null).
  inline unop*
  as_unop(formula* f, unop::operation_kind op)
  {
    auto* u = node_cast<unop>(f);
    return u && u->operation() == op ? u : nullptr;
  }

  // f as a binop of kind op1 or op2, or null (f may be null).
  inline binop*
  as_binop(formula* f, binop::operation_kind op1, binop::operation_kind op2)
  {
    auto* b = node_cast<binop>(f);
    return b && (b->operation() == op1 || b->operation() == op2) ? b : nullptr;
  }
}
