#pragma once

#include "ltlast/formula.hh"
#include "tgba/tgbabddfactory.hh"

#include <bdd.h>

#include <map>

namespace vesk
{
  class bdd_dict;

  // Builds an encoding from formulas: declare the states and propositions,
  // restrict the relation, mark the accepting transitions of each
  // acceptance formula, then finish_encoding() once before any automaton
  // is built from the factory.  The factory holds its claims until it is
  // destroyed; automata built from it keep their own.
  class tgba_bdd_concrete_factory : public tgba_bdd_factory
  {
  public:
    explicit tgba_bdd_concrete_factory(bdd_dict* dict);
    tgba_bdd_concrete_factory(const tgba_bdd_concrete_factory&) = delete;
    tgba_bdd_concrete_factory&
    operator=(const tgba_bdd_concrete_factory&) = delete;
    ~tgba_bdd_concrete_factory() override;

    // The Now variable v of a state formula; its Next variable is v+1.
    int declare_state(const ltl::formula* f);
    int declare_anonymous_state();
    int declare_proposition(const ltl::formula* f);

    void restrict_relation(const bdd& b);
    // The transitions of b carry the condition f (conjoined with earlier
    // marks of f).  The caller keeps its reference to f.
    void mark_acceptance(const bdd& b, const ltl::formula* f);
    void finish_encoding();

    const tgba_bdd_encoding& encoding() const override;
    bdd_dict* get_dict() const;

  private:
    tgba_bdd_encoding data_;
    // Ordered by formula creation, which fixes the order in which
    // finish_encoding claims the acceptance variables.
    std::map<const ltl::formula*, bdd, ltl::formula_ptr_order>
      acceptance_marks_;
  };
}
