/*
 * Declares the environment that accepts every name. Its constructor and destructor are private, so
 * singleton is the only way to reach an instance.
 */
#pragma once

#include "parser/environment.hh"

namespace vesk::ltl
{
  // Accepts every name.  One process-wide instance.
  class default_environment final : public environment
  {
  public:
    static default_environment& singleton();

    formula* lookup(const std::string& name) override;
    const std::string& environment_name() const override;

  private:
    default_environment() = default;
    ~default_environment() override = default;
  };
}
