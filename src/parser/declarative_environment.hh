#pragma once

#include "parser/environment.hh"

#include <map>

namespace vesk::ltl
{
  // Accepts only the names declared beforehand.  Must outlive the formulas
  // built from its propositions.
  class declarative_environment final : public environment
  {
  public:
    using prop_map = std::map<std::string, formula*>;

    declarative_environment() = default;
    declarative_environment(const declarative_environment&) = delete;
    declarative_environment& operator=(const declarative_environment&) = delete;
    ~declarative_environment() override;

    // False, and nothing changes, when the name is already declared.
    bool add_name(const std::string& name);
    formula* lookup(const std::string& name) override;
    const std::string& environment_name() const override;
    const prop_map& declared_names() const { return props_; }

  private:
    prop_map props_;
  };
}
