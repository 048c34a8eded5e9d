#pragma once

#include "ltlast/formula.hh"
#include "ltlvisit/clone.hh"
#include "tgba/tgba.hh"

#include <map>
#include <memory>
#include <unordered_map>

namespace vesk
{
  class bdd_dict;
}

namespace vesk::ltl
{
  // Decides language inclusion between untimed formulas: each formula (or
  // its negation) is translated once, and two formulas are disjoint when
  // the product of their automata is empty.  Every inclusion test is one
  // such disjointness test.  A formula with a timed node or Finish is not
  // translated: its tests answer false (nothing proved), unless the other
  // formula is false or Not true, which is disjoint from anything.
  class containment_checker
  {
  public:
    struct entry
    {
      // The automaton of the formula; null when it cannot be translated.
      std::unique_ptr<tgba> translation;
      // The formula is false or Not true.
      bool empty_by_construction = false;
      // Cached disjointness tests against other entries, by address: true
      // when the product of both translations is empty.
      std::map<const entry*, bool> disjoint_with;
    };

    // dict is shared by every translation and product, and stays the
    // caller's; the flags go unchanged to every translation.
    containment_checker(bdd_dict* dict, bool enumerate_letters,
                        bool merge_equivalent_states, bool merge_by_label,
                        bool fair_loop_approx);
    containment_checker(const containment_checker&) = delete;
    containment_checker& operator=(const containment_checker&) = delete;
    ~containment_checker();

    // The entry of f, translating f the first time.  Entries never move.
    entry* entry_of(const formula* f);
    // No word satisfies both formulas of l and g.
    bool disjoint(entry* l, entry* g);

    // None of the tests consumes its arguments.
    // Every word of l satisfies g.
    bool implies(const formula* l, const formula* g);
    // Every word of Not l satisfies g: l | g is valid.
    bool negation_implies(const formula* l, const formula* g);
    // No word satisfies both l and g.
    bool implies_negation(const formula* l, const formula* g);
    // implies(l, g), then implies(g, l) only if that holds.
    bool equivalent(const formula* l, const formula* g);

  private:
    // The entry of Not f; the entry keeps the negation alive.
    entry* negation_entry_of(const formula* f);

    bdd_dict* dict_;
    bool enumerate_letters_;
    bool merge_equivalent_states_;
    bool merge_by_label_;
    bool fair_loop_approx_;
    // Keyed by node identity; each key holds one reference.
    std::unordered_map<const formula*, entry, formula_ptr_hash> entries_;
  };

  // Rewrites a formula bottom-up, replacing temporal and Boolean operators
  // by simpler equivalents whenever the checker proves it sound.  The left
  // operand of a binary node is rewritten before the right one.
  // stronger decides a U b == b (and a W b == b) exactly, by testing the
  // whole node, and drops X from X a when a is equivalent to X a.
  class reduce_tau03_visitor : public clone_visitor
  {
  public:
    reduce_tau03_visitor(bool stronger, containment_checker* checker)
      : stronger_(stronger), checker_(checker)
    {
    }
    ~reduce_tau03_visitor() override = default;

    using clone_visitor::handle;
    void handle(binop* node) override;
    void handle(unop* node) override;
    void handle(multop* node) override;
    void handle(atomic_clock_constraint* node) override;
    void handle(timed_next* node) override;
    void handle(tbinop* node) override;
    void handle(automatop* node) override;

    formula* rewrite_subformula(const formula* f) override;

  private:
    bool stronger_;
    containment_checker* checker_;
  };

  // f rewritten with a reduce_tau03_visitor on a dictionary and a checker
  // of its own, after F and G are spelled as U and R.  f keeps its
  // reference; the result carries a new one.
  formula* reduce_by_containment(const formula* f, bool stronger);
}
