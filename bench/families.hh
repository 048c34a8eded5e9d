/*
 * Builds scalable LTL formulas for benchmarks. prop looks up an atomic proposition such as p0 by
 * name and index in the default environment. joined and conjunction intern an n-ary operator over
 * a vector, and responses and until_chain combine these helpers into families of size n.
 */
#pragma once

// Scalable untimed formula families shared by the benchmarks.

#include "ltlast/allnodes.hh"
#include "parser/default_environment.hh"

#include <string>
#include <utility>
#include <vector>

namespace vesk::bench
{
  inline ltl::formula*
  prop(const std::string& name, int i)
  {
    return ltl::default_environment::singleton().lookup(name
                                                        + std::to_string(i));
  }

  inline ltl::formula*
  joined(ltl::multop::operation_kind op, std::vector<ltl::formula*> v)
  {
    // The vector's elements are copied into a newly allocated multop::vec, which is then passed to
    // intern.
    return ltl::multop::intern(op, new ltl::multop::vec(v.begin(), v.end()));
  }

  inline ltl::formula*
  conjunction(std::vector<ltl::formula*> v)
  {
    return joined(ltl::multop::And, std::move(v));
  }

  // G(p_i -> F q_i) for i < n.
  inline ltl::formula*
  responses(int n)
  {
    using namespace ltl;
    std::vector<formula*> v;
    for (int i = 0; i < n; ++i)
      v.push_back(unop::intern(unop::G,
        binop::intern(binop::Implies, prop("p", i),
                      unop::intern(unop::F, prop("q", i)))));
    return conjunction(v);
  }

  // p1 U (p2 U (... U pn)).
  inline ltl::formula*
  until_chain(int n)
  {
    using namespace ltl;
    formula* f = prop("p", n);
    // Builds from the inside out: for n = 3, f goes p3, then p2 U p3, then p1 U (p2 U p3); n = 1
    // gives just p1.
    for (int i = n - 1; i >= 1; --i)
      f = binop::intern(binop::U, prop("p", i), f);
    return f;
  }
}
