#pragma once

#include "tgba/state.hh"
#include "tgba/tgbaexplicit.hh"
#include "tgbaalgos/cycles.hh"
#include "tgbaalgos/stateset.hh"

#include <bdd.h>

#include <map>
#include <set>

namespace vesk
{
  namespace ltl
  {
    class formula;
  }

  class scc_decomposition;
  class tgba;

  // A state of a subset automaton: states of the input, held as the
  // canonical pointers of a subset_map, so that two subsets denote the
  // same state exactly when they hold the same pointers.
  using state_subset = std::set<const state*, state_less_functor>;

  // What the subset construction tells its caller about the states it
  // made.  Gives back the input states it holds when destroyed.
  struct subset_map
  {
    subset_map() = default;
    subset_map(const subset_map&) = delete;
    subset_map& operator=(const subset_map&) = delete;
    ~subset_map();

    // Label of a state of the result (1, 2, ...) -> its subset.
    std::map<int, state_subset> subsets;
    // One copy of every input state met; the subsets point to these.
    state_hash_set canonical_states;
  };

  // The deterministic automaton whose states are the subsets of aut's
  // states reachable by the classical powerset construction, one
  // transition per letter (a full valuation of the variables that the
  // subset's members read) unless merge joins transitions with the same
  // destination.  Labels follow the breadth-first order of discovery,
  // letters in the order they are drawn; the initial subset is 1.  The
  // result has no acceptance condition and is owned by the caller; m must
  // be empty and stays the caller's.
  tgba_explicit_number* subset_construction(const tgba* aut, subset_map& m,
                                            bool merge);
  // The same with a map of its own, merged.
  tgba_explicit_number* subset_construction(const tgba* aut);

  // Decides, cycle by cycle, which transitions of a subset automaton (made
  // by subset_construction without merging) become accepting.  A cycle is
  // accepting when the reference automaton, started in some member of the
  // subset where the cycle starts, accepts the word that repeats the
  // cycle's letters for ever.  A transition is accepting when it lies on
  // an accepting cycle and on no rejected cycle of its component,
  // whatever the order in which the cycles are met.
  class fix_scc_acceptance : public enumerate_cycles
  {
  public:
    // sm decomposes the subset automaton, which subset_construction built
    // from reference while filling subsets; the three stay the caller's
    // and must outlive this object.  threshold bounds the cycles of one
    // component (0: no bound).
    fix_scc_acceptance(const scc_decomposition& sm, const tgba* reference,
                       const subset_map& subsets, unsigned threshold);
    ~fix_scc_acceptance() override;

    // Enumerates the cycles of component scc with a fresh budget, keeping
    // the transitions found accepting in earlier components.  False when
    // the component's threshold-th cycle was reached: the attempt fails,
    // even if that cycle was its last one.
    bool decide_component(unsigned scc);

    // Gives every transition found accepting so far the acceptance acc.
    void mark_accepting(const bdd& acc) const;

    bool on_cycle(const state* start) override;

  private:
    using transition_set = std::set<explicit_transition*>;

    const tgba* reference_;
    const subset_map& subsets_;
    transition_set rejected_;
    transition_set accepting_transitions_;
    unsigned threshold_;
    unsigned cycles_left_ = 0;
    // The decomposed automaton, which maps each state to its subset; null
    // when it is not an integer-labelled explicit automaton, whose first
    // cycle is then refused.
    const tgba_explicit_number* subset_automaton_;
  };

  // The subset automaton of the transition-based Büchi automaton aut,
  // whose transitions fix_scc_acceptance made accepting, with parallel
  // transitions merged; owned by the caller.  Null when the construction
  // ends with more subsets than threshold_states times the number of
  // distinct states of aut it met, or when a component reaches its
  // threshold_cycles-th cycle; 0 disables a threshold.  The result is
  // deterministic but need not recognise the language of aut.
  tgba_explicit_number* determinize_tba(const tgba* aut,
                                        unsigned threshold_states,
                                        unsigned threshold_cycles);

  // determinize_tba, kept only when two emptiness checks prove it
  // equivalent to aut: its product with neg_aut, an automaton of the
  // negation of aut's formula f (translated from f when null), and aut's
  // product with its complement.  Null when neither f nor neg_aut is
  // given, when aut has more than one acceptance condition or when
  // determinize_tba gives up; aut itself when a check fails; else the new
  // automaton, owned by the caller.  f and neg_aut stay the caller's.
  const tgba* determinize_tba_checked(const tgba* aut,
                                      unsigned threshold_states,
                                      unsigned threshold_cycles,
                                      const ltl::formula* f,
                                      const tgba* neg_aut);
}
