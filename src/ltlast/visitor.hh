/*
 * Declares the double-dispatch interfaces over the node classes. A node's dispatch calls
 * handle(this) on a visitor, and overloading picks the handler for its class. Every handle is
 * pure, so a new node class needs an overload in both interfaces and in each implementation.
 */
#pragma once

namespace vesk::ltl
{
  // Pointer parameters need only these forward declarations.
  class atomic_prop;
  class constant;
  class binop;
  class unop;
  class multop;
  class atomic_clock_constraint;
  class clock_reset;
  class timed_next;
  class tbinop;
  class automatop;

  // One handle per node class; a node's dispatch calls the one of its class.
  class visitor
  {
  public:
    virtual ~visitor() = default;
    virtual void handle(atomic_prop* node) = 0;
    virtual void handle(constant* node) = 0;
    virtual void handle(binop* node) = 0;
    virtual void handle(unop* node) = 0;
    virtual void handle(multop* node) = 0;
    virtual void handle(atomic_clock_constraint* node) = 0;
    virtual void handle(clock_reset* node) = 0;
    virtual void handle(timed_next* node) = 0;
    virtual void handle(tbinop* node) = 0;
    virtual void handle(automatop* node) = 0;
  };

  // The same handlers over const nodes, for dispatch on a const formula.
  class const_visitor
  {
  public:
    virtual ~const_visitor() = default;
    virtual void handle(const atomic_prop* node) = 0;
    virtual void handle(const constant* node) = 0;
    virtual void handle(const binop* node) = 0;
    virtual void handle(const unop* node) = 0;
    virtual void handle(const multop* node) = 0;
    virtual void handle(const atomic_clock_constraint* node) = 0;
    virtual void handle(const clock_reset* node) = 0;
    virtual void handle(const timed_next* node) = 0;
    virtual void handle(const tbinop* node) = 0;
    virtual void handle(const automatop* node) = 0;
  };
}
