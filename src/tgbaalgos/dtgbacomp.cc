/*
 * Builds a new automaton from a TGBA during a depth-first traversal. Each transition is copied
 * without acceptance. It is also added inside copy k for each acceptance set k it is not in, where
 * transitions carry the single new condition. Back edges to states on the stack may enter those
 * copies. Valuations a state cannot read go to an accepting sink 0, whose loop is added at the
 * end.
 */
#include "tgbaalgos/dtgbacomp.hh"

#include "ltlast/constant.hh"
#include "tgba/bdddict.hh"
#include "tgbaalgos/copying.hh"
#include "tgbaalgos/reachiter.hh"

#include <cassert>

namespace vesk
{
  class dtgbacomp_iter final : public tgba_reachable_iterator_depth_first_stack
  {
  public:
    dtgbacomp_iter(const tgba* a, tgba_explicit_number* complement)
      : tgba_reachable_iterator_depth_first_stack(a),
        all_acceptance_(a->all_acceptance_conditions()),
        neg_acceptance_(a->negated_acceptance_conditions()),
        accepting_(bddfalse), complement_(complement),
        num_acc_(a->number_of_acceptance_conditions()), sink_made_(false)
    {
      int v = a->get_dict()->claim_acceptance_var(ltl::constant::true_node(),
                                                  complement_);
      accepting_ = bdd_ithvar(v);
      complement_->adopt_acceptance_conditions(accepting_);
    }

    void
    on_state(const state*, int n, tgba_succ_iterator* si) override
    {
      bdd missing = uncovered_valuations(si);
      if (missing == bddfalse)
        return;
      complement_->intern_state(n);
      complement_->intern_state(0);
      sink_made_ = true;
      append(n, 0, missing, bddfalse);
    }

    void
    on_transition(const state*, int in, const state*, int out,
                  const tgba_succ_iterator* si) override
    {
      assert(in > 0);
      assert(out > 0);
      bdd acc = si->transition_acceptance();
      bdd cond = si->transition_condition();
      append(in, out, cond, bddfalse);
      // A transition in every acceptance set never avoids any of them.
      if (acc == all_acceptance_)
        return;
      // When out is on the traversal stack, this transition closes a loop, and only there can a
      // run move into a copy.
      bool on_stack = is_on_stack(out);
      // A transition without acceptance avoids every set, so the walk below sees each variable
      // negated.
      if (acc == bddfalse)
        acc = neg_acceptance_;
      int add = 0;
      bdd node = acc;
      // Follows one path of acc's BDD, one variable per acceptance set: with sets A and B, a
      // transition in A only gives a&!b, so a is passed over and !b adds the transition to copy 1.
      while (node != bddtrue)
        {
          bdd high = bdd_high(node);
          bdd low = bdd_low(node);
          if (high == bddfalse)
            {
              // Not in set add: copy add may use the transition, and a
              // back edge may jump into that copy.
              append(copy_of(in, add), copy_of(out, add), cond, accepting_);
              if (on_stack)
                append(in, copy_of(out, add), cond, bddfalse);
              node = low;
            }
          else
            node = low == bddfalse ? high : low;
          ++add;
        }
      assert(add == num_acc_);
    }

    void
    on_end() override
    {
      complement_->fuse_parallel_transitions();
      // The sink accepts: reaching it means reading a valuation the input had no transition for.
      if (sink_made_)
        append(0, 0, bddtrue, accepting_);
    }

  private:
    int
    copy_of(int n, int k) const
    {
      // Copies get negative numbers, distinct from the sink 0 and the originals: with num_acc_ =
      // 2, state 1 maps to -2 and -1, and state 3 to -6 and -5.
      return k - num_acc_ * n;
    }

    // claim_all_vars_of only covers what the input itself registered:
    // the conditions are claimed one by one as well.
    void
    append(int src, int dst, const bdd& cond, const bdd& acc)
    {
      explicit_transition& t = complement_->append_transition(src, dst);
      set_copied_condition(complement_, t, cond);
      t.acceptance_conditions = acc;
    }

    bdd all_acceptance_;
    bdd neg_acceptance_;
    bdd accepting_;
    tgba_explicit_number* complement_;
    int num_acc_;
    bool sink_made_;
  };

  tgba_explicit_number*
  complement_deterministic(const tgba* aut)
  {
    auto* res = new tgba_explicit_number(aut->get_dict());
    aut->get_dict()->claim_all_vars_of(aut, res);
    dtgbacomp_iter it(aut, res);
    it.traverse();
    return res;
  }
}
