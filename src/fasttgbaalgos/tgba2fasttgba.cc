/*
 * Converts a tgba into a fasttgbaexplicit by a breadth-first walk. Before the walk, the SCC
 * decomposition is computed so that each new state can record its component and whether that
 * component is accepting. on_start() builds the result and the parallel tables that map BDD
 * variables to proposition and mark identifiers. on_transition() then splits each condition into
 * cubes and turns its acceptance into a markset through these tables.
 */
#include "fasttgbaalgos/tgba2fasttgba.hh"

#include "fasttgba/acc_dict.hh"
#include "fasttgba/ap_dict.hh"
#include "fasttgba/cube.hh"
#include "fasttgba/fasttgba_explicit.hh"
#include "fasttgba/markset.hh"
#include "ltlast/atomic_prop.hh"
#include "ltlast/constant.hh"
#include "tgba/bdddict.hh"
#include "tgba/tgbaexplicit.hh"
#include "tgbaalgos/reachiter.hh"
#include "tgbaalgos/scc.hh"

#include <bdd.h>

#include <cassert>
#include <vector>

namespace vesk
{
  namespace
  {
    class converter_bfs : public tgba_reachable_iterator_breadth_first
    {
    public:
      converter_bfs(const tgba* a, ap_dict& aps, acc_dict& accs)
        : tgba_reachable_iterator_breadth_first(a), aps_(aps), accs_(accs),
          sccs_(a)
      {
        sccs_.compute();
      }

      fasttgbaexplicit* result() const { return result_; }

      void
      on_start() override
      {
        result_ = new fasttgbaexplicit(aps_, accs_);
        bdd_dict* dict = automaton_->get_dict();
        // Only variables of atomic propositions enter the tables and props_. Other variables are
        // dropped later by untimed().
        for (auto [f, var] : dict->var_map)
          {
            auto ap = dynamic_cast<const ltl::atomic_prop*>(f);
            if (!ap)
              continue;
            prop_vars_.push_back(var);
            prop_ids_.push_back(aps_.proposition_id(ap));
            props_ &= bdd_ithvar(var);
          }
        bool sba_with_acceptance = false;
        // For an sba_explicit_number with acceptance conditions, only the acceptance variable of
        // the constant true formula is kept. Any other automaton keeps every acceptance variable
        // it holds.
        if (dynamic_cast<const sba_explicit_number*>(automaton_))
          sba_with_acceptance =
            automaton_->number_of_acceptance_conditions() != 0;
        for (auto [f, var] : dict->acc_map)
          {
            if (sba_with_acceptance && f != ltl::constant::true_node())
              continue;
            if (!dict->holds_acceptance_var(f, automaton_))
              continue;
            acc_vars_.push_back(var);
            acc_ids_.push_back(accs_.register_name(f->debug_text()));
          }
      }

      void
      on_state(const state* s, int n, tgba_succ_iterator*) override
      {
        fast_explicit_state* st = result_->make_state(n);
        unsigned scc = sccs_.scc_of_state(s);
        st->scc_ = static_cast<int>(scc);
        st->accepting_scc_ = sccs_.is_accepting_component(scc);
        st->set_strength(st->accepting_scc_ ? STRONG_SCC : NON_ACCEPTING_SCC);
      }

      void
      on_transition(const state*, int in_n, const state*, int out_n,
                    const tgba_succ_iterator* it) override
      {
        markset m = marks_of(it->transition_acceptance());
        bdd cond = untimed(it->transition_condition());
        // bdd_satone gives one path, and removing it from cond leaves a disjoint rest. So each
        // loop turn emits one cube transition, and the loop stops when cond is false.
        while (cond != bddfalse)
          {
            bdd path = bdd_satone(cond);
            cond -= path;
            result_->make_transition(in_n, out_n, cube_of(path), m);
          }
      }

    private:
      // The position of var in the parallel vectors, or -1.
      static int
      position(const std::vector<int>& vars, int var)
      {
        for (std::size_t i = 0; i < vars.size(); ++i)
          if (vars[i] == var)
            return static_cast<int>(i);
        return -1;
      }

      // One mark per acceptance minterm: its first positive variable.
      markset
      marks_of(bdd acc) const
      {
        markset m(accs_);
        while (acc != bddfalse)
          {
            bdd path = bdd_satone(acc);
            acc -= path;
            // A path is walked from the root. A node whose high branch is false is a negated
            // variable, and the walk follows its low branch. The first positive variable found
            // names the mark. For example, the minterm !x & y gives y's mark. A positive variable
            // missing from acc_vars_ adds nothing.
            for (bdd node = path; node != bddtrue;)
              {
                if (bdd_high(node) == bddfalse)
                  {
                    node = bdd_low(node);
                    continue;
                  }
                int i = position(acc_vars_, bdd_var(node));
                if (i >= 0)
                  m.include_mark(acc_ids_[i]);
                break;
              }
          }
        return m;
      }

      // The condition without the variables that are not propositions.
      bdd
      untimed(const bdd& cond) const
      {
        // others is the support restricted to the non-proposition variables. When it is true, cond
        // already uses propositions only and comes back unchanged.
        bdd others = bdd_exist(bdd_support(cond), props_);
        if (others == bddtrue)
          return cond;
        return bdd_exist(cond, others);
      }

      cube
      cube_of(const bdd& path) const
      {
        cube c(result_->get_dict());
        for (bdd node = path; node != bddtrue;)
          {
            // Every variable left on the path must be a proposition, since untimed() removed the
            // rest. A positive branch sets the literal true and a negative branch sets it false.
            int i = position(prop_vars_, bdd_var(node));
            assert(i >= 0);
            if (bdd_high(node) != bddfalse)
              {
                c.assign_true(prop_ids_[i]);
                node = bdd_high(node);
              }
            else
              {
                c.assign_false(prop_ids_[i]);
                node = bdd_low(node);
              }
          }
        return c;
      }

      fasttgbaexplicit* result_ = nullptr;
      ap_dict& aps_;
      acc_dict& accs_;
      scc_decomposition sccs_;
      std::vector<int> prop_vars_;
      std::vector<int> prop_ids_;
      std::vector<int> acc_vars_;
      std::vector<int> acc_ids_;
      // The conjunction of the proposition variables.
      bdd props_ = bddtrue;
    };
  }

  fasttgbaexplicit*
  fasttgba_from_tgba(const tgba* a, ap_dict& aps, acc_dict& accs)
  {
    // The caller takes ownership of the result. The converter only holds a pointer to it.
    converter_bfs converter(a, aps, accs);
    converter.traverse();
    return converter.result();
  }
}
