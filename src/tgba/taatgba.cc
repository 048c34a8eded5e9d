/*
 * Implements the alternating automaton as a tgba whose states are set_state objects, each
 * borrowing one of the automaton's sets or owning a copy. Successors are built eagerly when the
 * iterator is made: one transition is chosen per member, and their conditions are conjoined while
 * their marks and destinations are united. Contradictory combinations are dropped, and results
 * leading to equal sets are merged. Mark variables are collected negated, and the full acceptance
 * set is derived from them on demand.
 */
#include "tgba/taatgba.hh"

#include "misc/accconv.hh"
#include "tgba/bddsupport.hh"
#include "ltlast/formula_holder.hh"
#include "tgba/formula2bdd.hh"
#include "tgba/state_ptr.hh"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace vesk
{
  taa_tgba::taa_tgba(bdd_dict* dict)
    : dict_(dict), all_acceptance_conditions_(bddfalse),
      all_acceptance_computed_(false), neg_acceptance_conditions_(bddtrue),
      init_(nullptr), state_count_(0)
  {
  }

  taa_tgba::~taa_tgba()
  {
    // Cached states are given back first, while the sets they may borrow still exist; the
    // dictionary variables go last.
    release_cached_states();
    for (state_set* s : state_sets_)
      delete s;
    dict_->release_all_vars_of(this);
  }

  taa_tgba::state_set*
  taa_tgba::new_state_set()
  {
    state_sets_.push_back(new state_set);
    return state_sets_.back();
  }

  taa_tgba::state*
  taa_tgba::new_state()
  {
    return new state(state_count_++);
  }

  void
  taa_tgba::mark_transition(transition* t, const ltl::formula* f)
  {
    // The caller hands f over; the dictionary keeps a reference of its own.
    const ltl::formula_holder owned(const_cast<ltl::formula*>(f));
    // Conjoining !v changes the negated set only for a variable it did not yet hold, so marking
    // again with a known condition keeps the cached acceptance set.
    bdd v = bdd_ithvar(dict_->claim_acceptance_var(f, this));
    bdd neg = neg_acceptance_conditions_ & !v;
    if (neg != neg_acceptance_conditions_)
      {
        neg_acceptance_conditions_ = neg;
        // A new condition makes the remembered set stale.
        all_acceptance_computed_ = false;
      }
    t->acceptance_conditions |= v;
  }

  void
  taa_tgba::conjoin_condition(transition* t, const ltl::formula* f)
  {
    const ltl::formula_holder owned(const_cast<ltl::formula*>(f));
    t->condition &= bdd_of_formula(f, dict_, this);
  }

  namespace
  {
    const set_state*
    as_set_state(const state* s)
    {
      return dynamic_cast<const set_state*>(s);
    }
  }

  vesk::state*
  taa_tgba::initial_state() const
  {
    assert(init_);
    return new set_state(init_, false);
  }

  tgba_succ_iterator*
  taa_tgba::successors(const vesk::state* local_state, const vesk::state*,
                       const tgba*) const
  {
    const set_state* s = as_set_state(local_state);
    assert(s);
    // Every successor is computed here, with the acceptance conditions as they stand at this call.
    return new taa_succ_iterator(s->members(), all_acceptance_conditions());
  }

  bdd_dict*
  taa_tgba::get_dict() const
  {
    return dict_;
  }

  bdd
  taa_tgba::all_acceptance_conditions() const
  {
    if (!all_acceptance_computed_)
      {
        all_acceptance_conditions_ =
          acc_minterms_from_neg(neg_acceptance_conditions_);
        all_acceptance_computed_ = true;
      }
    return all_acceptance_conditions_;
  }

  bdd
  taa_tgba::negated_acceptance_conditions() const
  {
    return neg_acceptance_conditions_;
  }

  bdd
  taa_tgba::compute_condition_union(const vesk::state* s) const
  {
    const set_state* se = as_set_state(s);
    assert(se);
    bdd res = bddtrue;
    for (const state* m : *se->members())
      {
        bdd any = bddfalse;
        for (const transition* t : m->transitions())
          any |= t->condition;
        res &= any;
      }
    return res;
  }

  bdd
  taa_tgba::compute_condition_variables(const vesk::state* s) const
  {
    const set_state* se = as_set_state(s);
    assert(se);
    bdd res = bddtrue;
    for (const state* m : *se->members())
      for (const transition* t : m->transitions())
        res &= support_cube(t->condition);
    return res;
  }

  set_state::set_state(const taa_tgba::state_set* s, bool owns_set)
    : set_(s), owns_set_(owns_set)
  {
  }

  set_state::~set_state()
  {
    if (owns_set_)
      delete set_;
  }

  int
  set_state::compare(const state* other) const
  {
    const set_state* o = as_set_state(other);
    assert(o);
    if (set_->size() != o->set_->size())
      return set_->size() < o->set_->size() ? -1 : 1;
    // Equal sizes let both sets be walked in step, and as both are ordered by serial the first
    // differing serial decides: {1,4} against {1,3} gives 1.
    for (auto i = set_->begin(), j = o->set_->begin(); i != set_->end();
         ++i, ++j)
      if ((*i)->serial() != (*j)->serial())
        return (*i)->serial() < (*j)->serial() ? -1 : 1;
    return 0;
  }

  std::size_t
  set_state::hash_value() const
  {
    std::uint64_t h = 0;
    for (const taa_tgba::state* m : *set_)
      h = integer_hash_mix(h ^ m->serial());
    return h;
  }

  state*
  set_state::duplicate() const
  {
    // An owned set is copied so that each state deletes its own; a borrowed set stays borrowed.
    if (owns_set_ && set_)
      return new set_state(new taa_tgba::state_set(*set_), true);
    return new set_state(set_, false);
  }

  taa_succ_iterator::taa_succ_iterator(const taa_tgba::state_set* s,
                                       const bdd& all_acc)
    : all_acc_(all_acc)
  {
    using transition = taa_tgba::transition;
    // An empty set gets one transition to a new empty set under condition true with no marks, so
    // it loops on itself.
    if (s->empty())
      {
        transitions_.push_back(
          new transition{bddtrue, bddfalse, new taa_tgba::state_set});
        pos_ = transitions_.begin();
        return;
      }

    using range = const std::vector<transition*>*;
    std::vector<range> ranges;
    for (const taa_tgba::state* m : *s)
      ranges.push_back(&m->transitions());
    // Members with the fewest transitions come first; a member with none lands at index 0, and the
    // set then has no successor at all.
    std::stable_sort(ranges.begin(), ranges.end(), [](range a, range b) {
      return a->size() < b->size();
    });
    const std::size_t n = ranges.size();
    if (!ranges[0]->empty())
      {
        // pos counts in mixed radix over the members' choices, with the last index turning
        // fastest; the loop ends once pos[0] runs past its range.
        std::vector<std::size_t> pos(n, 0);
        while (pos[0] < ranges[0]->size())
          {
            auto d = std::make_unique<taa_tgba::state_set>();
            auto t = std::make_unique<transition>(
              transition{bddtrue, bddfalse, d.get()});
            std::size_t i = 0;
            for (; i < n && t->condition != bddfalse; ++i)
              {
                const transition* u = (*ranges[i])[pos[i]];
                for (const taa_tgba::state* member : *u->destination)
                  if (!member->transitions().empty())
                    d->insert(member);
                t->condition &= u->condition;
                t->acceptance_conditions |= u->acceptance_conditions;
              }
            // The number of members combined before the condition became
            // false (or all of them).
            const std::size_t p = i;
            assert(p > 0);
            // A contradictory combination is dropped with its set.
            if (t->condition != bddfalse)
              {
                d.release();
                keep(t.release());
              }
            // Advance the choices; every combination that shares the
            // first p choices, already contradictory, is skipped.
            for (std::size_t k = n; k-- > 0;)
              {
                // Indexes from p on are reset, and the lowest index below p that can still grow is
                // advanced (index 0 always is). With three members of two transitions each, pos
                // (0,1,0) with p 2 becomes (1,0,0), skipping (0,1,1).
                if ((k < p && pos[k] + 1 < ranges[k]->size()) || k == 0)
                  {
                    ++pos[k];
                    break;
                  }
                pos[k] = 0;
              }
          }
      }
    pos_ = transitions_.begin();
  }

  void
  taa_succ_iterator::keep(taa_tgba::transition* t)
  {
    // t and its destination set are ours until they are kept.
    std::unique_ptr<taa_tgba::transition> owned(t);
    std::unique_ptr<const taa_tgba::state_set> owned_destination(
      t->destination);
    // A borrowing set_state over t's destination is the lookup key, so transitions to equal sets
    // share one entry of seen_.
    auto* b = new set_state(t->destination, false);
    state_ptr b_owner(b);
    auto i = seen_.find(b);
    if (i != seen_.end())
      for (taa_tgba::transition* t2 : i->second)
        {
          if (*t2->destination != *t->destination)
            continue;
          // Equal conditions intersect the marks and equal marks unite the conditions; on return
          // the guards delete t, its set and the probe key.
          if (t2->condition == t->condition)
            t2->acceptance_conditions &= t->acceptance_conditions;
          else if (t2->acceptance_conditions == t->acceptance_conditions)
            t2->condition |= t->condition;
          else
            continue;
          return;
        }
    if (i == seen_.end())
      {
        // The key keeps borrowing t's destination, which transitions_ holds until the destructor.
        i = seen_.emplace(b, std::vector<taa_tgba::transition*>{}).first;
        // The new key is released with the iterator.
        b_owner.release();
      }
    i->second.push_back(t);
    transitions_.push_back(t);
    owned_destination.release();
    owned.release();
  }

  taa_succ_iterator::~taa_succ_iterator()
  {
    // Keys are released before the loop below, since each borrows a destination set that loop
    // deletes.
    auto i = seen_.begin();
    while (i != seen_.end())
      {
        const set_state* key = i->first;
        i = seen_.erase(i);
        key->release();
      }
    for (taa_tgba::transition* t : transitions_)
      {
        delete t->destination;
        delete t;
      }
  }

  void
  taa_succ_iterator::to_first()
  {
    pos_ = transitions_.begin();
  }

  void
  taa_succ_iterator::to_next()
  {
    ++pos_;
  }

  bool
  taa_succ_iterator::done() const
  {
    return pos_ == transitions_.end();
  }

  state*
  taa_succ_iterator::destination() const
  {
    assert(!done());
    // The copy is owned by the returned state, so the state outlives this iterator and its sets.
    return new set_state(new taa_tgba::state_set(*(*pos_)->destination),
                         true);
  }

  bdd
  taa_succ_iterator::transition_condition() const
  {
    assert(!done());
    return (*pos_)->condition;
  }

  bdd
  taa_succ_iterator::transition_acceptance() const
  {
    assert(!done());
    // Removes from all_acc_ every minterm meeting a mark variable: if all_acc_ holds a&!b and !a&b
    // and t is marked with a, the result is !a&b.
    return all_acc_ & !((*pos_)->acceptance_conditions & all_acc_);
  }
}
