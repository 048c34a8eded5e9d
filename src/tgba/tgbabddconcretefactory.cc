/*
 * Builds an encoding record as declarations arrive: each declare call claims dictionary variables
 * under the factory and extends the record's cubes. restrict_relation narrows the relation, and
 * mark_acceptance collects one transition set per acceptance formula. finish_encoding turns those
 * sets into acceptance minterms and then trims the relation. The destructor drops the formula
 * references and every variable claim.
 */
#include "tgba/tgbabddconcretefactory.hh"

#include "tgba/bdddict.hh"
#include "tgba/bddsupport.hh"

namespace vesk
{
  tgba_bdd_concrete_factory::tgba_bdd_concrete_factory(bdd_dict* dict)
    : data_(dict)
  {
  }

  tgba_bdd_concrete_factory::~tgba_bdd_concrete_factory()
  {
    // Each map key carries the reference taken by share() in mark_acceptance.
    for (auto& [f, b] : acceptance_marks_)
      f->release();
    data_.dict->release_all_vars_of(this);
  }

  int
  tgba_bdd_concrete_factory::declare_state(const ltl::formula* f)
  {
    int v = data_.dict->claim_state_var_pair(f, this);
    data_.add_state_pair(bdd_ithvar(v), bdd_ithvar(v + 1));
    return v;
  }

  int
  tgba_bdd_concrete_factory::declare_anonymous_state()
  {
    bdd_dict* d = data_.dict;
    int v = d->claim_anonymous_vars(2, this);
    // A formula-less pair gets no rename entries from the dictionary, so both directions between v
    // and v+1 are set here.
    bdd_setpair(d->next_into_now_pair, v + 1, v);
    bdd_setpair(d->now_into_next_pair, v, v + 1);
    data_.add_state_pair(bdd_ithvar(v), bdd_ithvar(v + 1));
    return v;
  }

  int
  tgba_bdd_concrete_factory::declare_proposition(const ltl::formula* f)
  {
    int v = data_.dict->claim_proposition_var(f, this);
    data_.add_proposition(bdd_ithvar(v));
    return v;
  }

  void
  tgba_bdd_concrete_factory::restrict_relation(const bdd& b)
  {
    data_.relation &= b;
  }

  void
  tgba_bdd_concrete_factory::mark_acceptance(const bdd& b,
                                             const ltl::formula* f)
  {
    auto i = acceptance_marks_.find(f);
    if (i != acceptance_marks_.end())
      {
        // Repeated marks of one formula intersect, so b1 then b2 leaves b1 & b2.
        i->second &= b;
        return;
      }
    acceptance_marks_.emplace(f->share(), b);
  }

  void
  tgba_bdd_concrete_factory::finish_encoding()
  {
    bdd_dict* d = data_.dict;
    // All variables are declared first, so that negacc_set is complete when the minterms are built
    // below.
    for (auto& [f, b] : acceptance_marks_)
      data_.add_acceptance_var(bdd_ithvar(d->claim_acceptance_var(f, this)));
    for (auto& [f, b] : acceptance_marks_)
      {
        bdd a = bdd_ithvar(d->acc_map.at(f));
        // This is a positive, with every other acceptance variable negated; for variables a, b and
        // c it gives a & !b & !c.
        bdd m = a & bdd_exist(data_.negacc_set, a);
        data_.acceptance |= b & m;
        data_.all_acceptance |= m;
      }
    data_.acceptance_support = support_cube(data_.acceptance);
    // Transitions into a state without successor cannot lie on a run;
    // one pass only, not a fixpoint.
    bdd sources = bdd_exist(data_.relation, data_.notnow_set);
    // Only transitions whose destination is some transition's source are kept.
    data_.relation &= bdd_replace(sources, d->now_into_next_pair);
  }

  const tgba_bdd_encoding&
  tgba_bdd_concrete_factory::encoding() const
  {
    return data_;
  }

  bdd_dict*
  tgba_bdd_concrete_factory::get_dict() const
  {
    return data_.dict;
  }
}
