#pragma once

#include <cassert>
#include <cstdint>
#include <string>

#ifdef NDEBUG
#error "vesk keeps its assertions on in every build: do not define NDEBUG"
#endif

namespace vesk::ltl
{
  class visitor;
  class const_visitor;

  // Serial numbers are handed out in creation order; they hash formulas and
  // order the operands of And and Or.
  extern std::uint64_t serial_counter;

  // An immutable, shared formula node.  Nodes come only from the factories
  // of their classes, so two equal formulas are one node.
  class formula
  {
  public:
    formula(const formula&) = delete;
    formula& operator=(const formula&) = delete;

    virtual void dispatch(visitor& v) = 0;
    virtual void dispatch(const_visitor& v) const = 0;
    virtual std::string debug_text() const = 0;

    // One more reference for the caller; the same node is returned.
    formula* share() const;
    // Gives one reference back; the node is deleted with its last one.
    void release() const;

    std::uint64_t serial() const { return serial_; }

  protected:
    formula() : serial_(++serial_counter) {}
    virtual ~formula() = default;
    virtual void add_reference() {}
    virtual bool drop_reference() { return false; }

  public:
    // Read directly by the translators' hash tables.
    const std::uint64_t serial_;
  };

  // Strict weak order of formulas: creation order.
  struct formula_ptr_order
  {
    bool
    operator()(const formula* left, const formula* right) const
    {
      assert(left);
      assert(right);
      if (left == right)
        return false;
      if (left->serial_ != right->serial_)
        return left->serial_ < right->serial_;
      return left->debug_text() < right->debug_text();
    }
  };

  struct formula_ptr_hash
  {
    std::size_t
    operator()(const formula* that) const
    {
      assert(that);
      return that->serial_;
    }
  };
}
