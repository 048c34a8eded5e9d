/*
 * Builds the automaton from numbered states created on demand. states_ and si_ map between number
 * and state in both directions, and the destructor frees the states. add_edge raises the arity as
 * labels arrive.
 */
#include "ltlast/nfa.hh"

#include "ltlast/formula_tree.hh"

#include <cassert>

namespace vesk::ltl
{
  nfa::~nfa()
  {
    for (auto& [n, s] : states_)
      delete s;
  }

  nfa::state*
  nfa::state_numbered(int n)
  {
    auto i = states_.find(n);
    if (i != states_.end())
      return i->second;
    state* s = new state;
    states_.emplace(n, s);
    si_.emplace(s, n);
    // The first state created becomes initial until set_initial picks another.
    if (!init_)
      init_ = s;
    return s;
  }

  void
  nfa::set_initial(int n)
  {
    init_ = state_numbered(n);
  }

  void
  nfa::add_edge(int src, int dst, const label& lbl)
  {
    state* s = state_numbered(src);
    state* d = state_numbered(dst);
    s->transitions.push_back(transition{lbl, d});
    // The automaton's arity is the largest argument count among its labels.
    unsigned arity = formula_tree::argument_count(lbl.get());
    if (arity > arity_)
      arity_ = arity;
  }

  void
  nfa::mark_final(int n)
  {
    // Marks by number only; the state itself is not created.
    finals_.insert(n);
  }

  bool
  nfa::is_final_state(const state* s) const
  {
    return finals_.count(state_number(s)) > 0;
  }

  int
  nfa::state_number(const state* s) const
  {
    auto i = si_.find(s);
    assert(i != si_.end());
    return i->second;
  }

  const nfa::state*
  nfa::initial_state() const
  {
    if (!init_)
      assert(0);
    return init_;
  }

  nfa::iterator
  nfa::transitions_begin(const state* s) const
  {
    return s->transitions.begin();
  }

  nfa::iterator
  nfa::transitions_end(const state* s) const
  {
    return s->transitions.end();
  }
}
