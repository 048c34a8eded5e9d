#pragma once

#include "fasttgba/cube.hh"
#include "fasttgba/fasttgba_state.hh"
#include "fasttgba/markset.hh"

#include <string>

namespace vesk
{
  class ap_dict;
  class acc_dict;

  // Walks the transitions leaving one state.  A new iterator is not
  // positioned: call to_first(), then alternate done(), the accessors and
  // to_next().  An iterator belongs to the thread that asked for it.
  class fasttgba_succ_iterator
  {
  public:
    virtual ~fasttgba_succ_iterator() = default;

    virtual void to_first() = 0;
    virtual void to_next() = 0;
    virtual bool done() const = 0;
    // The destination of the current transition, with one reference for
    // the caller.
    virtual const fasttgba_state* destination() const = 0;
    virtual cube condition_cube() const = 0;
    virtual markset acceptance_marks() const = 0;

  protected:
    fasttgba_succ_iterator() = default;
    fasttgba_succ_iterator(const fasttgba_succ_iterator&) = default;
    fasttgba_succ_iterator& operator=(const fasttgba_succ_iterator&) = default;
  };

  // A transition-based generalized Büchi automaton whose transitions carry
  // a cube over the propositions of an ap_dict and a set of marks of an
  // acc_dict.  Once built, an automaton may be explored by several threads
  // at once.
  class fasttgba
  {
  public:
    fasttgba() = default;
    fasttgba(const fasttgba&) = delete;
    fasttgba& operator=(const fasttgba&) = delete;
    virtual ~fasttgba() = default;

    // With one reference for the caller.
    virtual const fasttgba_state* initial_state() const = 0;
    // A new iterator, owned by the caller.
    virtual fasttgba_succ_iterator*
    successors(const fasttgba_state* s) const = 0;
    // The same successors in an order drawn from seed (swarm exploration).
    virtual fasttgba_succ_iterator*
    shuffled_successors(const fasttgba_state* s, int seed) const = 0;
    virtual ap_dict& get_dict() const = 0;
    virtual acc_dict& get_acc() const = 0;
    virtual std::string state_to_string(const fasttgba_state* s) const = 0;
    // The text of the transition under it.
    virtual std::string
    transition_to_string(const fasttgba_succ_iterator* it) const = 0;
    virtual markset full_markset() const = 0;
    virtual unsigned number_of_acceptance_marks() const = 0;
  };

  // The text of a transition: the cube's text, then, when there are marks,
  // " \nAcc { " (a backslash and the letter n, which breaks a Graphviz
  // label), the marks' text and "}".  escape is applied to the cube and
  // mark texts, not to the separator.
  std::string transition_text(const cube& c, const markset& m,
                              std::string (*escape)(const std::string&)
                              = nullptr);
}
