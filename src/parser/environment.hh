#pragma once

#include <string>

namespace vesk::ltl
{
  class formula;

  // Decides which names are atomic propositions.
  class environment
  {
  public:
    // The proposition for that name with one reference for the caller, or
    // null when the environment refuses the name.
    virtual formula* lookup(const std::string& name) = 0;
    virtual const std::string& environment_name() const = 0;
    virtual ~environment() = default;
  };
}
