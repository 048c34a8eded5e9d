#pragma once

#include <cstddef>
#include <map>

namespace vesk
{
  namespace ltl
  {
    class atomic_prop;
  }

  // Numbers the atomic propositions of fast automata 0, 1, ... in the order
  // in which they are first asked for.  The table only grows, so an id keeps
  // its proposition for the life of the table; it holds one reference on
  // every proposition it numbers.
  class ap_dict
  {
  public:
    ap_dict() = default;
    ap_dict(const ap_dict&) = delete;
    ap_dict& operator=(const ap_dict&) = delete;
    virtual ~ap_dict();

    // The id of p; a proposition seen for the first time gets the next one.
    virtual int proposition_id(const ltl::atomic_prop* p);
    // The proposition numbered id; the id must have been given.
    virtual const ltl::atomic_prop* proposition_of(int id) const;

    std::size_t size() const { return id_to_prop_.size(); }
    bool empty() const { return id_to_prop_.empty(); }

  private:
    int next_id_ = 0;
    std::map<const ltl::atomic_prop*, int> prop_to_id_;
    std::map<int, const ltl::atomic_prop*> id_to_prop_;
  };
}
