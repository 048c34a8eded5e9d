#pragma once

#include "ltlast/atomic_clock_constraint.hh"
#include "ltlast/clock_reset.hh"
#include "ltlast/tbinop.hh"
#include "support/formulas.hh"
#include "tgba/bdddict.hh"

#include <bdd.h>

#include <string>

namespace vesk::test
{
  // The variables a timed translator leaves in a dictionary, claimed by
  // hand in the order the test chooses: events (added to var_set), clock
  // constraints (added to cc_var_set, their clocks to set_of_clocks) and
  // clock resets.  Claims are given back on destruction, before the
  // dictionary goes.
  class timed_vocabulary
  {
  public:
    explicit timed_vocabulary(bdd_dict& d) : d_(d) {}
    timed_vocabulary(const timed_vocabulary&) = delete;
    timed_vocabulary& operator=(const timed_vocabulary&) = delete;
    ~timed_vocabulary() { d_.release_all_vars_of(this); }

    bdd
    event(const std::string& name)
    {
      ltl::formula* p = prop(name);
      bdd v = bdd_ithvar(d_.claim_proposition_var(p, this));
      p->release();
      d_.var_set &= v;
      return v;
    }

    // A clock constraint such as "x<=5": a new clock of that name, compared
    // as the bracket text says.
    struct clock_atom
    {
      bdd var;
      int clock;
    };

    clock_atom
    constraint(ltl::tbinop::operation_kind op, std::string spec)
    {
      auto* t = dynamic_cast<ltl::tbinop*>(
        ltl::tbinop::intern(op, spec, prop("p"), prop("q")));
      int clock = t->allocate_clock();
      ltl::formula* c = t->constraint_formula();
      t->release();
      bdd v = bdd_ithvar(d_.claim_proposition_var(c, this));
      d_.cc_var_set &= v;
      d_.set_of_clocks.insert(ltl::clock_label_of(clock));
      c->release();
      return {v, clock};
    }

    bdd
    reset(int clock)
    {
      ltl::formula* r = ltl::clock_reset::intern(clock);
      bdd v = bdd_ithvar(d_.claim_proposition_var(r, this));
      r->release();
      return v;
    }

  private:
    bdd_dict& d_;
  };
}
