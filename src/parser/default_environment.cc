#include "parser/default_environment.hh"

#include "ltlast/atomic_prop.hh"

namespace vesk::ltl
{
  default_environment&
  default_environment::singleton()
  {
    // Never destroyed: propositions point back to it until the very end.
    static default_environment* const env = new default_environment;
    return *env;
  }

  formula*
  default_environment::lookup(const std::string& name)
  {
    return atomic_prop::intern(name, *this);
  }

  const std::string&
  default_environment::environment_name() const
  {
    static const std::string name = "default environment";
    return name;
  }
}
