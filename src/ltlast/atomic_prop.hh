/*
 * Declares the interned atomic-proposition node; its construction and destruction are private, so
 * nodes come only from intern and end through reference release.
 */
#pragma once

#include "ltlast/refformula.hh"

#include <cstddef>
#include <iosfwd>
#include <string>

namespace vesk::ltl
{
  class environment;

  // An atomic proposition: a name in the environment that accepted it.
  class atomic_prop final : public ref_formula
  {
  public:
    // Returns a new reference to the single node for name in env, creating that node the first
    // time.
    static formula* intern(const std::string& name, environment& env);

    void dispatch(visitor& v) override;
    void dispatch(const_visitor& v) const override;
    std::string debug_text() const override;

    const std::string& prop_name() const { return name_; }
    // Returns the environment given to intern, which the node holds by pointer.
    environment& owning_environment() const { return *env_; }

    static std::size_t live_count();
    static std::ostream& print_live_nodes(std::ostream& os);

  private:
    atomic_prop(const std::string& name, environment& env);
    ~atomic_prop() override;

    const std::string name_;
    environment* const env_;
  };
}
