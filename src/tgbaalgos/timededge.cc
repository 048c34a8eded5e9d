/*
 * Turns the BDD transition conditions of a timed automaton into textual edges for the UPPAAL
 * writers. A condition mixes event variables (var_set), clock-constraint variables (cc_var_set)
 * and clock-reset variables. timed_edge_rule splits each condition per event, then per minterm of
 * its clock guard, and prints guards and resets through the formulas the dictionary maps to the
 * variables. complete_state adds edges to the sink S0 for what no transition allows. cube_text
 * walks a cube and is shared by the guard and reset printers, each giving its own literal text.
 */
#include "tgbaalgos/timededge.hh"

#include "ltlast/atomic_clock_constraint.hh"
#include "ltlast/clock_reset.hh"
#include "misc/bddop.hh"
#include "misc/minato.hh"
#include "tgba/bdddict.hh"
#include "tgba/bddprint.hh"
#include "tgba/succiter.hh"
#include "tgba/tgba.hh"
#include "tgba/tgbatba.hh"

#include <cassert>

namespace vesk
{
  namespace
  {
    // Every variable met in a guard or reset must have a formula in the dictionary, and the assert
    // checks this.
    const ltl::formula*
    formula_of_var(const bdd_dict* d, int var)
    {
      auto isi = d->var_formula_map.find(var);
      assert(isi != d->var_formula_map.end());
      return isi->second;
    }

    // The literals of a conjunction joined by separator, each written by
    // text(var, positive); "0" and "1" for the constants. Without negated,
    // every literal must be positive.
    template<typename literal_text>
    std::string
    cube_text(bdd b, const char* separator, bool negated,
              literal_text text)
    {
      if (b == bddfalse)
        return "0";
      if (b == bddtrue)
        return "1";
      std::string res;
      // Each node of a cube has one false branch, so the loop follows the other branch until true.
      // For example, x1 & !x2 with negated set gives text(1,true), then the separator, then
      // text(2,false).
      while (b != bddtrue)
        {
          assert(b != bddfalse);
          if (!res.empty())
            res += separator;
          int var = bdd_var(b);
          // A false high branch marks a negative literal, which is allowed only with negated;
          // otherwise the assert in the other branch requires a false low branch.
          if (negated && bdd_high(b) == bddfalse)
            {
              res += text(var, false);
              b = bdd_low(b);
            }
          else
            {
              assert(bdd_low(b) == bddfalse);
              res += text(var, true);
              b = bdd_high(b);
            }
        }
      return res;
    }
  }

  std::string
  clock_guard_text(bdd b, const bdd_dict* d)
  {
    return cube_text(b, " && ", true, [d](int var, bool positive) {
      auto* cc = dynamic_cast<const ltl::atomic_clock_constraint*>(
        formula_of_var(d, var));
      assert(cc);
      return positive ? cc->constraint_text() : cc->negated_text();
    });
  }

  std::string
  clock_reset_text(bdd b, const bdd_dict* d)
  {
    return cube_text(b, " , ", false, [d](int var, bool) {
      auto* r = dynamic_cast<const ltl::clock_reset*>(formula_of_var(d, var));
      assert(r);
      return r->clock_label() + "=0";
    });
  }

  timed_edge_rule::timed_edge_rule(
    const bdd_dict* d, const std::map<std::string, bool>& controllable_events)
    : dict_(d), controllable_events_(controllable_events)
  {
    // var_set is a cube of positive literals: its high branches list the
    // events in variable order, the order of every edge list.
    for (bdd c = d->var_set; c != bddtrue && c != bddfalse; c = bdd_high(c))
      {
        bdd x = bdd_ithvar(bdd_var(c));
        events_.emplace_back(x, format_bdd_as_formula(d, x));
      }
  }

  bool
  timed_edge_rule::controllable(const std::string& event) const
  {
    auto i = controllable_events_.find(event);
    // For example, with the map {"a": false}, "a" is uncontrollable, and "b", which is absent, is
    // controllable.
    return i == controllable_events_.end() || i->second;
  }

  bdd
  timed_edge_rule::guard_variables(const bdd& g) const
  {
    return bdd_exist_outside(bdd_support(g), dict_->cc_var_set);
  }

  template <class F>
  void
  timed_edge_rule::for_each_minterm(bdd g, const bdd& gv, F f) const
  {
    while (g != bddfalse)
      {
        // bdd_satoneset picks one assignment of every variable in gv, choosing positive values for
        // the variables g leaves free. Removing that minterm with g &= !k yields each minterm once
        // and ends the loop when g is used up.
        bdd k = bdd_satoneset(g, gv, bddtrue);
        f(k);
        g &= !k;
      }
  }

  bool
  timed_edge_rule::is_reset_cube(bdd r) const
  {
    // Each node must have a false low branch (a positive literal) and a variable outside
    // cc_var_set. cc_var_set & !v is false exactly when v is a literal of that positive cube.
    for (; r != bddtrue; r = bdd_high(r))
      if (r == bddfalse || bdd_low(r) != bddfalse
          || (dict_->cc_var_set & bdd_nithvar(bdd_var(r))) == bddfalse)
        return false;
    return true;
  }

  bool
  timed_edge_rule::expand_part(int source, int target,
                               const std::string& event, const bdd& part,
                               std::vector<timed_edge>& out) const
  {
    // Keeping only the clock constraints leaves the guard. A false guard means this event is not
    // allowed, which is no failure: the method returns true and adds no edge.
    bdd guard = bdd_exist_outside(part, dict_->cc_var_set);
    if (guard == bddfalse)
      return true;
    bool ctrl = controllable(event);
    bdd gv = guard_variables(guard);
    std::vector<timed_edge> edges;
    bool one_reset_set = true;
    for_each_minterm(guard, gv, [&](const bdd& k) {
      // These are the resets left under this minterm: the part restricted to k, with the guard
      // variables quantified away.
      bdd resets = bdd_exist(part & k, gv);
      // After one minterm fails, the later ones are still visited but add nothing, and every edge
      // collected so far is dropped.
      one_reset_set = one_reset_set && is_reset_cube(resets);
      if (one_reset_set)
        edges.push_back({source, target, event, clock_guard_text(k, dict_),
                         clock_reset_text(resets, dict_), ctrl});
    });
    if (one_reset_set)
      out.insert(out.end(), edges.begin(), edges.end());
    return one_reset_set;
  }

  void
  timed_edge_rule::expand_transition(int source, int target, const bdd& cond,
                                     std::vector<timed_edge>& out) const
  {
    const bdd& events = dict_->var_set;
    for (const auto& [x, text] : events_)
      {
        // The part is this event's share of the condition, with every event variable removed; it
        // may still mix guard and resets.
        bdd part = bdd_exist(cond & x, events);
        if (expand_part(source, target, text, part, out))
          continue;
        // The degeneralization proxy joins the transitions that lead to one
        // destination; when they reset different clocks, the join is taken
        // apart into the cubes of its cover, each with its own guard and
        // resets.  The translators' conditions only ever require resets,
        // never forbid them, so no cube carries a negated reset.
        irredundant_cover cover(part);
        for (bdd c = cover.next_cube(); c != bddfalse; c = cover.next_cube())
          {
            bool expanded = expand_part(source, target, text, c, out);
            assert(expanded && "a cube resets one set of clocks");
          }
      }
  }

  bool
  timed_edge_rule::complete_state(int n, tgba_succ_iterator* si,
                                  std::vector<timed_edge>& out) const
  {
    if (events_.empty())
      return false;
    const bdd& events = dict_->var_set;
    // The letters are the events and clock constraints together. Quantifying everything else (the
    // resets) out of each condition leaves the event and guard combinations the state allows.
    bdd letters = events & dict_->cc_var_set;
    bdd covered = bddfalse;
    for (si->to_first(); !si->done(); si->to_next())
      covered |= bdd_exist_outside(si->transition_condition(), letters);
    bool needed = false;
    // No structured binding: the lambda below captures the text, which
    // clang before 16 cannot do with a binding.
    for (const auto& event : events_)
      {
        const bdd& x = event.first;
        const std::string& text = event.second;
        // The missing set holds the valuations where no transition allows this event. For example,
        // if a is allowed only under x<1, missing is the negated literal of x<1, printed as the
        // sink edge guard.
        bdd missing = !bdd_exist(covered & x, events);
        if (missing == bddfalse)
          continue;
        needed = true;
        bool ctrl = controllable(text);
        // An event allowed under no valuation gets one unguarded sink edge.
        if (missing == bddtrue)
          {
            out.push_back({n, 0, text, "1", "", ctrl});
            continue;
          }
        for_each_minterm(missing, guard_variables(missing),
                         [&](const bdd& k) {
          out.push_back({n, 0, text, clock_guard_text(k, dict_), "", ctrl});
        });
      }
    return needed;
  }

  bool
  timed_state_accepting(const tgba* a, const tgba_sba_proxy* proxy,
                        bool mark_accepting, const state* s,
                        tgba_succ_iterator* si)
  {
    if (!mark_accepting)
      return false;
    // The proxy's own test applies when the automaton is the degeneralization proxy. Other
    // automata are judged by the first transition, so a state without successors is never
    // accepting.
    if (proxy)
      return proxy->is_accepting_state(s);
    si->to_first();
    return !si->done()
      && si->transition_acceptance() == a->all_acceptance_conditions();
  }
}
