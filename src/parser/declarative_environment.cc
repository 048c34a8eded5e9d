/*
 * Keeps one interned proposition per declared name and holds a reference to each until the
 * environment is destroyed. lookup returns null for names that were not declared.
 */
#include "parser/declarative_environment.hh"

#include "ltlast/atomic_prop.hh"

namespace vesk::ltl
{
  declarative_environment::~declarative_environment()
  {
    for (auto& [name, prop] : props_)
      prop->release();
  }

  bool
  declarative_environment::add_name(const std::string& name)
  {
    if (props_.count(name))
      return false;
    props_.emplace(name, atomic_prop::intern(name, *this));
    return true;
  }

  formula*
  declarative_environment::lookup(const std::string& name)
  {
    auto i = props_.find(name);
    if (i == props_.end())
      return nullptr;
    // share gives the caller a reference of its own; the map keeps its own reference.
    return i->second->share();
  }

  const std::string&
  declarative_environment::environment_name() const
  {
    static const std::string name = "declarative environment";
    return name;
  }
}
