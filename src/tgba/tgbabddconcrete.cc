/*
 * Implements the BDD-encoded automaton on a copy of a factory's encoding record. The constructor
 * claims the record's variables under this automaton and the destructor releases them, so the
 * automaton outlives its factory. A state is a BDD over Now variables. Successors conjoin the
 * relation with that BDD and pass the result to a concrete iterator. The initial set is trimmed by
 * assign_initial_state, which prune_unaccepting_sccs calls again after it cuts the relation.
 */
#include "tgba/tgbabddconcrete.hh"

#include "misc/bddop.hh"
#include "tgba/bdddict.hh"
#include "tgba/bddprint.hh"
#include "tgba/bddsupport.hh"
#include "tgba/statebdd.hh"
#include "tgba/succiterconcrete.hh"
#include "tgba/tgbabddfactory.hh"

#include <cassert>

namespace vesk
{
  tgba_bdd_concrete::tgba_bdd_concrete(const tgba_bdd_factory& fact)
    : data_(fact.encoding()), init_(bddfalse)
  {
    data_.dict->claim_all_vars_of(&fact, this);
  }

  tgba_bdd_concrete::tgba_bdd_concrete(const tgba_bdd_factory& fact,
                                       const bdd& init)
    : tgba_bdd_concrete(fact)
  {
    bdd i = init;
    assign_initial_state(i);
  }

  tgba_bdd_concrete::~tgba_bdd_concrete()
  {
    data_.dict->release_all_vars_of(this);
  }

  void
  tgba_bdd_concrete::assign_initial_state(bdd& init)
  {
    // Conjoining init with the relation and quantifying out every non-Now variable gives the
    // states that have an outgoing transition; for example, if init covers A and B but only A has
    // a transition, init becomes A. The caller's bdd is updated too.
    init &= bdd_exist(init & data_.relation, data_.notnow_set);
    init_ = init;
  }

  void
  tgba_bdd_concrete::prune_unaccepting_sccs()
  {
    data_.prune_unaccepting_sccs(init_);
    // Pruning can remove every transition out of the initial states, so the initial set is
    // narrowed again, possibly to bddfalse.
    assign_initial_state(init_);
  }

  state*
  tgba_bdd_concrete::initial_state() const
  {
    return new state_bdd(init_);
  }

  namespace
  {
    const state_bdd*
    bdd_state(const state* s)
    {
      return dynamic_cast<const state_bdd*>(s);
    }
  }

  tgba_succ_iterator*
  tgba_bdd_concrete::successors(const state* local_state,
                                const state* global_state,
                                const tgba* global_automaton) const
  {
    const state_bdd* s = bdd_state(local_state);
    assert(s);
    // These are the transitions leaving this state, still over Next, proposition and acceptance
    // variables.
    bdd t = data_.relation & s->value();
    if (global_automaton)
      {
        bdd letters = global_automaton->condition_union(global_state);
        t = bdd_apply_exist_outside(t, letters, bddop_and, support_cube(t));
      }
    return new tgba_succ_iterator_concrete(data_, t);
  }

  bdd_dict*
  tgba_bdd_concrete::get_dict() const
  {
    return data_.dict;
  }

  std::string
  tgba_bdd_concrete::state_to_string(const state* in) const
  {
    const state_bdd* s = bdd_state(in);
    assert(s);
    return format_bdd_as_sets(get_dict(), s->value());
  }

  bdd
  tgba_bdd_concrete::all_acceptance_conditions() const
  {
    return data_.all_acceptance;
  }

  bdd
  tgba_bdd_concrete::negated_acceptance_conditions() const
  {
    return data_.negacc_set;
  }

  bdd
  tgba_bdd_concrete::compute_condition_union(const state* in) const
  {
    const state_bdd* s = bdd_state(in);
    assert(s);
    // Quantifying out every non-proposition variable leaves the disjunction of the letters on this
    // state's outgoing transitions.
    return bdd_exist(s->value() & data_.relation, data_.notprop_set);
  }

  bdd
  tgba_bdd_concrete::compute_condition_variables(const state* in) const
  {
    const state_bdd* s = bdd_state(in);
    assert(s);
    bdd used = support_cube(data_.relation & s->value());
    // Conjoining two cubes unites their variables, so this yields the proposition variables used
    // by this state's transitions or by the acceptance BDD.
    return bdd_exist(used & data_.acceptance_support, data_.notprop_set);
  }
}
