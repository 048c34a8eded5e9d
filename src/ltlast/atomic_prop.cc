/*
 * Interns atomic propositions: a static table keyed by name and environment address holds the one
 * live node for each pair. intern creates that node on the first request and shares it afterwards.
 * The destructor removes the entry when the last reference goes, and live_count and
 * print_live_nodes read the same table.
 */
#include "ltlast/atomic_prop.hh"

#include "ltlast/live_dump.hh"
#include "ltlast/visitor.hh"
#include "parser/environment.hh"

#include <map>
#include <ostream>
#include <utility>

namespace vesk::ltl
{
  namespace
  {
    using key = std::pair<std::string, const environment*>;
    using table = std::map<key, atomic_prop*>;

    table&
    instances_table()
    {
      static table instances;
      return instances;
    }
  }

  atomic_prop::atomic_prop(const std::string& name, environment& env)
    : name_(name), env_(&env)
  {
  }

  atomic_prop::~atomic_prop()
  {
    table& instances = instances_table();
    // The key is rebuilt from the same name and environment pointer that intern used, so the
    // lookup finds the node's own entry.
    auto i = instances.find(key(name_, env_));
    assert(i != instances.end());
    instances.erase(i);
  }

  formula*
  atomic_prop::intern(const std::string& name, environment& env)
  {
    table& instances = instances_table();
    // The environment is part of the key, so one name in two environments gives two distinct
    // nodes.
    key k(name, &env);
    auto i = instances.find(k);
    if (i == instances.end())
      i = instances.emplace(std::move(k), new atomic_prop(name, env)).first;
    return i->second->share();
  }

  void
  atomic_prop::dispatch(visitor& v)
  {
    v.handle(this);
  }

  void
  atomic_prop::dispatch(const_visitor& v) const
  {
    v.handle(this);
  }

  std::string
  atomic_prop::debug_text() const
  {
    return "AP(" + name_ + ")";
  }

  std::size_t
  atomic_prop::live_count()
  {
    return instances_table().size();
  }

  std::ostream&
  atomic_prop::print_live_nodes(std::ostream& os)
  {
    return dump_live_nodes(os, instances_table(),
                           [](const auto&, const atomic_prop* node) {
                             // Entries are printed by name and by the environment's own name
                             // rather than by key, because the pointer half of the key has no
                             // readable form.
                             return "atomic_prop(" + node->name_ + ", "
                               + node->env_->environment_name() + ")";
                           });
  }
}
