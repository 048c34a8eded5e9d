/*
 * Copies an automaton while skipping every state whose SCC reaches no accepting SCC, and can
 * renumber acceptance conditions per accepting SCC. The public entry points take or compute an SCC
 * decomposition, get the useless-SCC bits from build_scc_summary, choose the copy type from the
 * input's label kind, and run one depth-first copier. pruning_copier supplies the pruned traversal
 * and the labelling of copied states. filter_iter plans acceptance with plan_acceptance and maps
 * each transition's acceptance through a table per SCC; filter_iter_susp also strips variables
 * from conditions; filter_iter_states copies conditions and acceptance unchanged. Parallel
 * transitions of the finished copy are fused before it is returned.
 */
#include "tgbaalgos/sccfilter.hh"

#include "misc/bdd_id_less.hh"
#include "misc/bddop.hh"
#include "tgba/bdddict.hh"
#include "tgba/bddsupport.hh"
#include "tgba/tgbaexplicit.hh"
#include "tgbaalgos/copying.hh"
#include "tgbaalgos/reachiter.hh"
#include "tgbaalgos/scc.hh"
#include "tgbaalgos/sccsummary.hh"

#include <algorithm>
#include <cassert>
#include <map>
#include <optional>
#include <type_traits>
#include <vector>

namespace vesk
{
  namespace
  {
    // Per SCC: input acceptance variable -> output index (1 .. max_num-1);
    // a variable without entry gets no output condition.
    using acc_index_map = std::map<int, unsigned>;
    using bdd_map = std::map<bdd, bdd, bdd_id_less>;

    // Common part of the copiers: the copy under construction, and a
    // traversal that never enters a state of a useless SCC.
    template <typename C>
    class pruning_copier : public tgba_reachable_iterator_depth_first
    {
    public:
      using state_t = typename C::state_t;

      // The copier keeps pointers to sm and useless, so both must outlive traverse(). The copy
      // starts empty on a's dictionary.
      pruning_copier(const tgba* a, const scc_decomposition& sm,
                     const std::vector<bool>& useless)
        : tgba_reachable_iterator_depth_first(a), out_(new C(a->get_dict())),
          sm_(&sm), useless_(&useless)
      {
      }

      // The class has no destructor that frees out_, so whoever calls result() takes the copy.
      C* result() const { return out_; }

      bool
      should_explore(const state* s) override
      {
        // Answers false for a state whose SCC the summary marks useless, which keeps the traversal
        // out of states that cannot reach an accepting SCC.
        return !(*useless_)[sm_->scc_of_state(s)];
      }

    protected:
      // The number kind names copies by traversal numbers, the others by
      // the input's own labels.
      explicit_transition&
      append_copied_transition(const state* s, int i, const state* d, int j)
      {
        // Number copies reuse the traversal's numbers i and j. Labelled copies read the labels
        // from the input, so the static_cast relies on by_label_kind having matched the input's
        // label kind to C.
        if constexpr (std::is_same_v<state_t, state_explicit_number>)
          return out_->append_transition(i, j);
        else
          {
            auto* in = static_cast<const tgba_explicit<state_t>*>(automaton_);
            state_t* src = intern_label(in->get_label(s));
            state_t* dst = intern_label(in->get_label(d));
            return out_->append_transition(src, dst);
          }
      }

      C* out_;
      const scc_decomposition* sm_;
      const std::vector<bool>* useless_;

    private:
      // A formula label that becomes a state of the copy gets a reference
      // of the copy's own.
      state_t*
      intern_label(const typename state_t::label_t& l)
      {
        // Comparing state counts before and after tells whether intern_state created a new state.
        // Only then is the formula shared, so a label met again adds no further reference.
        std::size_t before = out_->state_count();
        state_t* res = out_->intern_state(l);
        if constexpr (std::is_same_v<state_t, state_explicit_formula>)
          if (out_->state_count() != before)
            l->share();
        return res;
      }
    };

    template <typename C>
    class filter_iter : public pruning_copier<C>
    {
    public:
      filter_iter(const tgba* a, const scc_decomposition& sm,
                  const std::vector<bool>& useless,
                  const std::vector<acc_index_map>& used_acc,
                  unsigned max_num, bool inner_acceptance_only)
        : pruning_copier<C>(a, sm, useless),
          inner_acceptance_only_(inner_acceptance_only),
          acc_(max_num, bddfalse), acc_map_(sm.component_count())
      {
        // all holds one term per input condition. introduce_conditions reads max_num - 1 variables
        // from it, hence the bound asserted next.
        bdd all = a->all_acceptance_conditions();
        assert(a->number_of_acceptance_conditions() >= max_num - 1);
        introduce_conditions(all, max_num);
        bdd neg = a->negated_acceptance_conditions();
        // supp is the cube of all acceptance variables, so map_combinations can draw complete
        // assignments. SCCs that are not accepting keep an empty table.
        bdd supp = support_cube(neg);
        for (unsigned j = 0; j < sm.component_count(); ++j)
          if (sm.is_accepting_component(j))
            map_combinations(j, used_acc[j], neg, supp);
      }

      void
      on_transition(const state* s, int i, const state* d, int j,
                    const tgba_succ_iterator* si) override
      {
        explicit_transition& t = this->append_copied_transition(s, i, d, j);
        set_copied_condition(this->out_, t, si->transition_condition());
        // Acceptance is judged by the destination's SCC. The source's SCC only matters for the
        // inner_acceptance_only test.
        copy_acceptance(t, this->sm_->scc_of_state(d),
                        this->sm_->scc_of_state(s), si);
      }

    protected:
      // The mapped acceptance of a transition entering SCC d from SCC e.
      void
      copy_acceptance(explicit_transition& t, unsigned d, unsigned e,
                      const tgba_succ_iterator* si) const
      {
        // Only transitions entering an accepting SCC get acceptance here. With
        // inner_acceptance_only they must also start in that SCC.
        if (!this->sm_->is_accepting_component(d))
          return;
        if (inner_acceptance_only_ && d != e)
          return;
        bdd acc = si->transition_acceptance();
        if (acc == bddfalse)
          return;
        // The key must equal the transition's acceptance BDD exactly. A combination missing from
        // the SCC's table gets no value assigned.
        auto m = acc_map_[d].find(acc);
        if (m != acc_map_[d].end())
          t.acceptance_conditions = m->second;
      }

    private:
      // Gives the copy the formulas of the input's first max_num - 1
      // acceptance variables, in variable order, and acc_[max_num - k] the
      // copy's minterm of the k-th.
      void
      introduce_conditions(const bdd& all, unsigned max_num)
      {
        // With no input conditions at all, the plan can only ask for zero output conditions.
        if (all == bddfalse)
          {
            assert(max_num == 1);
            return;
          }
        bdd_dict* dict = this->out_->get_dict();
        bdd tmp = all;
        // Each step reads the top variable of all and moves down its low branch to the remaining
        // terms, so step k meets the k-th variable. Example: with variables a<b<c and max_num 3,
        // the copy gets a and b, acc_[2] is a's minterm, acc_[1] is b's, and acc_[0] stays
        // bddfalse.
        for (unsigned k = 1; k < max_num; ++k)
          {
            if (k > 1)
              assert(tmp != bddfalse);
            this->out_->introduce_acceptance_condition(
              dict->acceptance_formula_of_var(bdd_var(tmp)));
            tmp = bdd_low(tmp);
          }
        tmp = all;
        for (unsigned k = 1; k < max_num; ++k)
          {
            // acceptance_condition_of takes the new reference over.
            acc_[max_num - k] = this->out_->acceptance_condition_of(
              dict->acceptance_formula_of_var(bdd_var(tmp)));
            tmp = bdd_low(tmp);
          }
      }

      // For every combination of conditions carried inside SCC j: the
      // input's acceptance BDD of the combination -> the output conditions
      // of its members.
      void
      map_combinations(unsigned j, const acc_index_map& used, const bdd& neg,
                       const bdd& supp)
      {
        // Each pass takes one complete assignment of useful over all acceptance variables, with
        // don't-cares set positive, and removes it, so the loop ends once every combination is in
        // the table. Example: for the set {a,c} with a mapped to 2 and c to 1, in_acc is the input
        // condition of a or c, and out_acc is acc_[2] | acc_[1].
        bdd useful = this->sm_->useful_acceptance_of(j);
        while (useful != bddfalse)
          {
            bdd one = bdd_satoneset(useful, supp, bddtrue);
            useful &= !one;
            bdd in_acc = bddfalse;
            bdd out_acc = bddfalse;
            while (one != bddtrue)
              {
                // A negative literal goes down the low branch and adds nothing.
                if (bdd_high(one) == bddfalse)
                  {
                    one = bdd_low(one);
                    continue;
                  }
                int v = bdd_var(one);
                bdd var = bdd_ithvar(v);
                // The input's condition for v is v true with every other acceptance variable
                // negated. An unmapped v adds acc_[0], which is bddfalse.
                in_acc |= var & bdd_exist(neg, var);
                auto u = used.find(v);
                out_acc |= acc_[u == used.end() ? 0 : u->second];
                one = bdd_high(one);
              }
            acc_map_[j][in_acc] = out_acc;
          }
      }

      bool inner_acceptance_only_;
      // acc_[t] is the copy's minterm of output condition t; index 0 stays bddfalse.
      std::vector<bdd> acc_;
      // One table per SCC; only accepting SCCs get entries.
      std::vector<bdd_map> acc_map_;
    };

    template <typename C>
    class filter_iter_susp final : public filter_iter<C>
    {
    public:
      filter_iter_susp(const tgba* a, const scc_decomposition& sm,
                       const std::vector<bool>& useless,
                       const std::vector<acc_index_map>& used_acc,
                       unsigned max_num, bool inner_acceptance_only,
                       const bdd& susp, bool keep_susp_on_entry,
                       const bdd& ignored)
        : filter_iter<C>(a, sm, useless, used_acc, max_num,
                         inner_acceptance_only),
          susp_(susp), keep_susp_on_entry_(keep_susp_on_entry),
          ignored_(ignored)
      {
      }

      void
      on_transition(const state* s, int i, const state* d, int j,
                    const tgba_succ_iterator* si) override
      {
        unsigned dn = this->sm_->scc_of_state(d);
        unsigned en = this->sm_->scc_of_state(s);
        bool accepting = this->sm_->is_accepting_component(dn);
        explicit_transition& t = this->append_copied_transition(s, i, d, j);
        // Variables of ignored leave every condition. Those of susp are removed as well unless the
        // transition enters an accepting SCC and either keep_susp_on_entry is set or source and
        // destination share that SCC. Example: with keep_susp_on_entry false, a transition from
        // SCC 2 into accepting SCC 1 loses susp.
        bdd cond = bdd_exist(si->transition_condition(), ignored_);
        if (!accepting || (!keep_susp_on_entry_ && en != dn))
          cond = bdd_exist(cond, susp_);
        set_copied_condition(this->out_, t, cond);
        this->copy_acceptance(t, dn, en, si);
      }

    private:
      bdd susp_;
      bool keep_susp_on_entry_;
      bdd ignored_;
    };

    template <typename C>
    class filter_iter_states final : public pruning_copier<C>
    {
    public:
      filter_iter_states(const tgba* a, const scc_decomposition& sm,
                         const std::vector<bool>& useless)
        : pruning_copier<C>(a, sm, useless)
      {
        // Every input variable is claimed and the input's acceptance conditions are adopted whole,
        // so copied acceptance BDDs keep their meaning in the copy.
        a->get_dict()->claim_all_vars_of(a, this->out_);
        this->out_->adopt_acceptance_conditions(a->all_acceptance_conditions());
      }

      void
      on_transition(const state* s, int i, const state* d, int j,
                    const tgba_succ_iterator* si) override
      {
        explicit_transition& t = this->append_copied_transition(s, i, d, j);
        // claim_all_vars_of only covers what the input registered itself:
        // the conditions are claimed one by one as well.
        set_copied_condition(this->out_, t, si->transition_condition());
        t.acceptance_conditions = si->transition_acceptance();
      }
    };

    template <typename Copier, typename... Args>
    tgba*
    run_copier(Args&&... args)
    {
      Copier copier(std::forward<Args>(args)...);
      copier.traverse();
      auto* out = copier.result();
      out->fuse_parallel_transitions();
      return out;
    }

    // The given decomposition, or one computed here and kept while the
    // guard lives.
    class decomposition_guard
    {
    public:
      // A null sm makes the guard build and compute its own decomposition. The reference from
      // get() then points into own_ and is valid only while this guard lives.
      decomposition_guard(const tgba* aut, const scc_decomposition* sm)
        : sm_(sm)
      {
        if (!sm_)
          {
            own_.emplace(aut);
            own_->compute();
            sm_ = &*own_;
          }
      }

      const scc_decomposition& get() const { return *sm_; }

    private:
      std::optional<scc_decomposition> own_;
      const scc_decomposition* sm_;
    };

    // The variables of a cube of positive literals, in variable order.
    std::vector<int>
    positive_cube_vars(bdd cube)
    {
      std::vector<int> res;
      // Precondition: cube is a conjunction of positive literals, so each high branch is the rest
      // of the cube.
      for (; cube != bddtrue; cube = bdd_high(cube))
        res.push_back(bdd_var(cube));
      return res;
    }

    // The same for a cube of negative literals.
    std::vector<int>
    negative_cube_vars(bdd cube)
    {
      std::vector<int> res;
      // Precondition: every literal is negative, so each low branch is the rest of the cube.
      for (; cube != bddtrue; cube = bdd_low(cube))
        res.push_back(bdd_var(cube));
      return res;
    }

    // The cube of the acceptance variables that SCC i does not need: the
    // forced ones but the first, and each one implied by another.
    bdd
    redundant_acceptance_vars(const scc_decomposition& sm, unsigned i,
                              const bdd& negall)
    {
      // useful shrinks as variables are dropped. candidates holds the variables still able to
      // imply others, and to_visit those not yet examined in variable order.
      bdd useful = sm.useful_acceptance_of(i);
      bdd to_visit = support_cube(negall);
      bdd candidates = to_visit;
      bdd useless = bddtrue;
      while (to_visit != bddtrue)
        {
          bdd prefix = bdd_forced_prefix(useful);
          // The prefix is asserted to be a positive cube. If it covers every variable left to
          // visit, all but its first become useless and the scan ends, so at least one remains.
          // Otherwise all of them become useless and leave candidates and to_visit.
          if (prefix != bddtrue)
            {
              assert(prefix == bdd_support(prefix));
              bdd rest = bdd_exist(to_visit, prefix);
              if (rest == bddtrue)
                {
                  useless &= bdd_high(prefix);
                  break;
                }
              useless &= prefix;
              candidates = bdd_exist(candidates, prefix);
              to_visit = rest;
            }
          // v is dropped when some other candidate w makes every useful set containing w also
          // contain v. Example: if every useful set holding a also holds b, b is dropped and a
          // stands for both.
          int v = bdd_var(to_visit);
          bdd var = bdd_ithvar(v);
          for (int w : positive_cube_vars(candidates))
            if (w != v && bdd_entails(useful, bdd_imp(bdd_ithvar(w), var)))
              {
                useful = bdd_exist(useful, var);
                useless &= var;
                candidates = bdd_exist(candidates, var);
                break;
              }
          // v is still at the top of to_visit, so bdd_high steps past it whether or not it was
          // dropped.
          to_visit = bdd_high(to_visit);
        }
      assert(negall == bddtrue || useless != bdd_support(negall));
      return useless;
    }

    // Which input variable becomes which output condition, per SCC, and
    // 1 + the number of output conditions.
    struct acceptance_plan
    {
      std::vector<acc_index_map> used_acc;
      unsigned max_num = 1;
    };

    acceptance_plan
    plan_acceptance(const tgba* aut, const scc_decomposition& sm)
    {
      unsigned n = sm.component_count();
      acceptance_plan res;
      res.used_acc.resize(n);
      std::vector<bdd> useless(n, bddtrue);
      std::vector<bdd> keep(n, bddtrue);
      std::vector<unsigned> count(n, 0);
      bdd negall = aut->negated_acceptance_conditions();
      // First pass: the kept cube and its count for each accepting SCC. max_num becomes 1 + the
      // largest number of kept variables, and stays 1 when no SCC is accepting.
      for (unsigned i = 0; i < n; ++i)
        {
          if (!sm.is_accepting_component(i))
            continue;
          useless[i] = redundant_acceptance_vars(sm, i, negall);
          keep[i] = bdd_exist(negall, useless[i]);
          count[i] = 1 + negative_cube_vars(keep[i]).size();
          res.max_num = std::max(res.max_num, count[i]);
        }
      for (unsigned i = 0; i < n; ++i)
        {
          if (!sm.is_accepting_component(i))
            continue;
          // Pad every accepting SCC to max_num - 1 kept variables with its
          // first redundant ones.
          std::vector<int> spare = positive_cube_vars(useless[i]);
          // spare is long enough, because kept plus redundant variables are all the input's
          // variables and max_num - 1 never exceeds that number. Example: variables a<b<c, SCC 0
          // keeps a and b (count 3), SCC 1 keeps only c (count 2). Then max_num is 3, SCC 1 pads
          // with a, and SCC 1's c maps to 1, the copy's b condition.
          for (unsigned k = 0; k < res.max_num - count[i]; ++k)
            keep[i] &= bdd_nithvar(spare[k]);
          // Counting down gives the first kept variable index max_num - 1, which acc_ binds to the
          // input's first variable.
          unsigned index = res.max_num;
          for (int v : negative_cube_vars(keep[i]))
            res.used_acc[i][v] = --index;
        }
      return res;
    }

    template <typename C>
    tgba*
    prune_with(const tgba* aut, bool inner_acceptance_only,
               const scc_decomposition& sm, const std::vector<bool>& useless,
               const bdd& susp, bool keep_susp_on_entry, const bdd& ignored)
    {
      acceptance_plan plan = plan_acceptance(aut, sm);
      constexpr bool string_labels =
        std::is_same_v<typename C::state_t, state_explicit_string>;
      // String-labelled copies always take the plain copier, so susp and ignored have no effect on
      // them.
      if (susp == bddtrue || string_labels)
        return run_copier<filter_iter<C>>(aut, sm, useless, plan.used_acc,
                                          plan.max_num, inner_acceptance_only);
      else
        return run_copier<filter_iter_susp<C>>(
          aut, sm, useless, plan.used_acc, plan.max_num, inner_acceptance_only,
          susp, keep_susp_on_entry, ignored);
    }

    // Calls f with a null pointer of the copy's type for aut's label kind.
    template <typename F>
    tgba*
    by_label_kind(const tgba* aut, F f)
    {
      // Only the pointer's type is used; the lambdas never dereference it. Any input that is
      // neither a formula- nor a string-labelled explicit automaton is copied with number labels.
      if (dynamic_cast<const tgba_explicit<state_explicit_formula>*>(aut))
        return f(static_cast<tgba_explicit_formula*>(nullptr));
      if (dynamic_cast<const tgba_explicit<state_explicit_string>*>(aut))
        return f(static_cast<tgba_explicit_string*>(nullptr));
      return f(static_cast<tgba_explicit_number*>(nullptr));
    }
  }

  tgba*
  prune_sccs(const tgba* aut, bool inner_acceptance_only,
             const scc_decomposition* sm, bdd susp, bool keep_susp_on_entry,
             bdd ignored)
  {
    decomposition_guard d(aut, sm);
    // d and summary.useless_sccs stay alive until the copier has finished traversing, because
    // run_copier returns only the finished copy.
    scc_summary summary = build_scc_summary(d.get());
    return by_label_kind(aut, [&](auto* kind) {
      using C = std::remove_pointer_t<decltype(kind)>;
      return prune_with<C>(aut, inner_acceptance_only, d.get(),
                           summary.useless_sccs, susp, keep_susp_on_entry,
                           ignored);
    });
  }

  tgba*
  prune_sccs_states_only(const tgba* aut, const scc_decomposition* sm)
  {
    decomposition_guard d(aut, sm);
    scc_summary summary = build_scc_summary(d.get());
    return by_label_kind(aut, [&](auto* kind) {
      using C = std::remove_pointer_t<decltype(kind)>;
      return run_copier<filter_iter_states<C>>(aut, d.get(),
                                               summary.useless_sccs);
    });
  }
}
