#pragma once

// Propositions held by a test for its length, with the set the random
// generators draw from.

#include "ltlast/atomic_prop.hh"
#include "ltlvisit/apcollect.hh"
#include "support/formulas.hh"

#include <string>
#include <utility>
#include <vector>

namespace vesk::test
{
  // Propositions of the default environment, created in the order given
  // (which is then the order of the set) and held for the life of the
  // object.
  struct named_props
  {
    explicit named_props(std::vector<std::string> ns) : names(std::move(ns))
    {
      for (const std::string& n : names)
        {
          auto* p = dynamic_cast<const ltl::atomic_prop*>(prop(n));
          held.push_back(p);
          set.insert(p);
        }
    }
    named_props(const named_props&) = delete;
    ~named_props()
    {
      for (const ltl::formula* p : held)
        p->release();
    }

    std::vector<std::string> names;
    std::vector<const ltl::atomic_prop*> held;
    ltl::proposition_set set;
  };
}
