/*
 * Interns clock-constraint atoms: a static table maps a text key built from clock, relation and
 * bound to the one live node for that triple. intern creates the node on the first request and
 * returns a new reference on every call. The destructor runs when the last reference goes and
 * removes the entry, so the table holds the live nodes that live_count and print_live_nodes
 * report.
 */
#include "ltlast/atomic_clock_constraint.hh"

#include "ltlast/tbinop.hh"
#include "ltlast/live_dump.hh"
#include "ltlast/visitor.hh"

#include <map>
#include <ostream>

namespace vesk::ltl
{
  namespace
  {
    using table = std::map<std::string, atomic_clock_constraint*>;

    table&
    instances_table()
    {
      static table instances;
      return instances;
    }

    std::string
    make_key(int clock, const std::string& relation, int bound)
    {
      // Example: clock 2, "<=" and bound 5 give "2<=5"; the relation sits between the two numbers,
      // so for the four relations distinct triples give distinct keys.
      return std::to_string(clock) + relation + std::to_string(bound);
    }

    const char*
    negated_relation(const std::string& relation)
    {
      // Each relation maps to its complement: x<5 fails exactly when x>=5, so the negated text of
      // a "<" 5 constraint uses ">=" 5. Any other relation gives "!=".
      if (relation == ">=")
        return "<";
      if (relation == "<=")
        return ">";
      if (relation == ">")
        return "<=";
      if (relation == "<")
        return ">=";
      return "!=";
    }
  }

  atomic_clock_constraint::atomic_clock_constraint(int clock,
                                                   const std::string& relation,
                                                   int bound)
    : clock_(clock), clock_label_(clock_label_of(clock)), relation_(relation),
      bound_(bound)
  {
    // Both texts are fixed at construction, for example the label followed by "<=5" and by ">5",
    // so the accessors return references without rebuilding strings.
    text_ = clock_label_ + relation_ + std::to_string(bound_);
    negated_text_ = clock_label_ + negated_relation(relation_)
      + std::to_string(bound_);
  }

  atomic_clock_constraint::~atomic_clock_constraint()
  {
    table& instances = instances_table();
    auto i = instances.find(key_text());
    // intern entered this node under the same key when it made it, so the entry must still be
    // there.
    assert(i != instances.end());
    instances.erase(i);
  }

  std::string
  atomic_clock_constraint::key_text() const
  {
    return make_key(clock_, relation_, bound_);
  }

  formula*
  atomic_clock_constraint::intern(int clock, const std::string& relation,
                                  int bound)
  {
    // Clock numbers range from 0 to clock_count - 1.
    assert(clock >= 0 && clock < clock_count);
    table& instances = instances_table();
    std::string k = make_key(clock, relation, bound);
    auto i = instances.find(k);
    // Only the first request for a triple allocates; later requests share the stored node.
    if (i == instances.end())
      i = instances.emplace(std::move(k),
                            new atomic_clock_constraint(clock, relation, bound))
            .first;
    return i->second->share();
  }

  void
  atomic_clock_constraint::dispatch(visitor& v)
  {
    v.handle(this);
  }

  void
  atomic_clock_constraint::dispatch(const_visitor& v) const
  {
    v.handle(this);
  }

  int
  atomic_clock_constraint::relation_code() const
  {
    if (relation_ == ">=")
      return 0;
    if (relation_ == "<=")
      return 1;
    if (relation_ == ">")
      return 2;
    assert(relation_ == "<");
    return 3;
  }

  std::string
  atomic_clock_constraint::debug_text() const
  {
    return "CC(" + text_ + ")";
  }

  std::size_t
  atomic_clock_constraint::live_count()
  {
    return instances_table().size();
  }

  std::ostream&
  atomic_clock_constraint::print_live_nodes(std::ostream& os)
  {
    // Each live node is listed under its key, for example atomic_clock_constraint(2<=5).
    return dump_live_nodes(os, instances_table(),
                           [](const std::string& k, const formula*) {
                             return "atomic_clock_constraint(" + k + ")";
                           });
  }
}
