#pragma once

// A small reader of untimed formulas (so that test cases read like
// formulas), timed nodes, and a walk over the transitions of an automaton.

#include "ltlast/allnodes.hh"
#include "ltlast/formula_holder.hh"
#include "parser/default_environment.hh"
#include "tgba/bdddict.hh"
#include "tgba/tgba.hh"
#include "tgba/state.hh"
#include "tgba/succiter.hh"

#include <bdd.h>

#include <cassert>
#include <cctype>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vesk::test
{
  // Reads: true false ident ( ) ! X F G & | ^ -> <-> U R W M, binary
  // temporal operators binding tighter than the Boolean ones, unary tighter
  // than all.  Returns one reference for the caller.
  class formula_reader
  {
  public:
    explicit formula_reader(const std::string& text) : s_(text) {}

    ltl::formula*
    read()
    {
      ltl::formula* f = equiv();
      skip();
      if (i_ != s_.size())
        throw std::invalid_argument("trailing text in " + s_);
      return f;
    }

  private:
    void
    skip()
    {
      while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_])))
        ++i_;
    }

    bool
    eat(const std::string& tok)
    {
      skip();
      if (s_.compare(i_, tok.size(), tok) != 0)
        return false;
      // Letters of an operator must not start an identifier.
      if (std::isalpha(static_cast<unsigned char>(tok[0]))
          && i_ + tok.size() < s_.size()
          && std::isalnum(static_cast<unsigned char>(s_[i_ + tok.size()])))
        return false;
      i_ += tok.size();
      return true;
    }

    ltl::formula*
    equiv()
    {
      ltl::formula* l = implies();
      while (eat("<->"))
        l = ltl::binop::intern(ltl::binop::Equiv, l, implies());
      return l;
    }

    ltl::formula*
    implies()
    {
      ltl::formula* l = xor_();
      if (eat("->"))
        return ltl::binop::intern(ltl::binop::Implies, l, implies());
      return l;
    }

    ltl::formula*
    xor_()
    {
      ltl::formula* l = or_();
      while (eat("^"))
        l = ltl::binop::intern(ltl::binop::Xor, l, or_());
      return l;
    }

    ltl::formula*
    or_()
    {
      ltl::formula* l = and_();
      while (eat("|"))
        l = ltl::multop::intern(ltl::multop::Or, l, and_());
      return l;
    }

    ltl::formula*
    and_()
    {
      ltl::formula* l = temporal();
      while (eat("&"))
        l = ltl::multop::intern(ltl::multop::And, l, temporal());
      return l;
    }

    ltl::formula*
    temporal()
    {
      ltl::formula* l = unary();
      static const std::pair<const char*, ltl::binop::operation_kind> ops[] =
        {{"U", ltl::binop::U}, {"R", ltl::binop::R}, {"W", ltl::binop::W},
         {"M", ltl::binop::M}};
      for (auto [tok, op]: ops)
        if (eat(tok))
          return ltl::binop::intern(op, l, temporal());
      return l;
    }

    ltl::formula*
    unary()
    {
      if (eat("!"))
        return ltl::unop::intern(ltl::unop::Not, unary());
      if (eat("X"))
        return ltl::unop::intern(ltl::unop::X, unary());
      if (eat("F"))
        return ltl::unop::intern(ltl::unop::F, unary());
      if (eat("G"))
        return ltl::unop::intern(ltl::unop::G, unary());
      if (eat("("))
        {
          ltl::formula* f = equiv();
          if (!eat(")"))
            throw std::invalid_argument("missing ) in " + s_);
          return f;
        }
      skip();
      std::size_t start = i_;
      while (i_ < s_.size()
             && (std::isalnum(static_cast<unsigned char>(s_[i_]))
                 || s_[i_] == '_'))
        ++i_;
      std::string name = s_.substr(start, i_ - start);
      if (name.empty())
        throw std::invalid_argument("bad formula " + s_);
      if (name == "true")
        return ltl::constant::true_node();
      if (name == "false")
        return ltl::constant::false_node();
      return ltl::default_environment::singleton().lookup(name);
    }

    std::string s_;
    std::size_t i_ = 0;
  };

  inline ltl::formula*
  read(const std::string& text)
  {
    return formula_reader(text).read();
  }

  // A timed operator over two formula texts; one reference for the caller.
  inline ltl::formula*
  timed(ltl::tbinop::operation_kind op, std::string spec,
        const std::string& left, const std::string& right)
  {
    return ltl::tbinop::intern(op, spec, read(left), read(right));
  }

  using ltl::formula_holder;

  struct edge
  {
    const state* source;
    const state* dest;
    bdd cond;
    bdd acc;
  };

  // Every transition of the reachable part, states in breadth-first
  // order, each state's transitions in the automaton's order.  The walk
  // keeps one copy of each state and gives it back when destroyed, so it
  // also works on automata that allocate a state per query.
  struct automaton_walk
  {
    std::vector<const state*> states;
    std::vector<edge> edges;

    automaton_walk() = default;
    automaton_walk(const automaton_walk&) = delete;
    automaton_walk& operator=(const automaton_walk&) = delete;
    automaton_walk(automaton_walk&& o) noexcept
      : states(std::move(o.states)), edges(std::move(o.edges))
    {
      o.states.clear();
    }
    ~automaton_walk()
    {
      for (const state* s: states)
        s->release();
    }

    std::size_t
    index_of(const state* s) const
    {
      for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i]->compare(s) == 0)
          return i;
      return states.size();
    }
  };

  inline automaton_walk
  walk(const tgba* a)
  {
    automaton_walk w;
    w.states.push_back(a->initial_state());
    for (std::size_t i = 0; i < w.states.size(); ++i)
      {
        std::unique_ptr<tgba_succ_iterator> it(a->successors(w.states[i]));
        for (it->to_first(); !it->done(); it->to_next())
          {
            const state* d = it->destination();
            std::size_t k = w.index_of(d);
            if (k == w.states.size())
              w.states.push_back(d);
            else
              d->release();
            w.edges.push_back({w.states[i], w.states[k],
                               it->transition_condition(),
                               it->transition_acceptance()});
          }
      }
    return w;
  }

  // The variable of a registered proposition-like formula, or -1.
  inline int
  var_of(const bdd_dict& d, const ltl::formula* f)
  {
    auto i = d.var_map.find(f);
    return i == d.var_map.end() ? -1 : i->second;
  }

  inline bdd
  literal(const bdd_dict& d, const std::string& name)
  {
    ltl::formula* p = read(name);
    int v = var_of(d, p);
    p->release();
    if (v < 0)
      throw std::invalid_argument(name + " has no variable");
    return bdd_ithvar(v);
  }
}
