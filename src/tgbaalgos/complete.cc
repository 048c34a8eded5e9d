/*
 * Copies the reachable part of a TGBA during a depth-first traversal, numbering states by the
 * traversal. Each state whose transitions leave some valuations unread gets one more transition,
 * labelled with exactly those valuations, to a sink numbered 0. Parallel transitions are fused
 * only after the traversal, and the sink gets its loop after that.
 */
#include "tgbaalgos/complete.hh"

#include "ltlast/constant.hh"
#include "tgba/bdddict.hh"
#include "tgbaalgos/copying.hh"
#include "tgbaalgos/reachiter.hh"

#include <cassert>

namespace vesk
{
  namespace
  {
    class tgbacomplete_iter final
      : public tgba_reachable_iterator_depth_first_stack
    {
    public:
      explicit tgbacomplete_iter(const tgba* a)
        : tgba_reachable_iterator_depth_first_stack(a),
          out_(new tgba_explicit_number(a->get_dict())), acc_(bddfalse),
          sink_made_(false)
      {
        bdd_dict* dict = a->get_dict();
        dict->claim_all_vars_of(a, out_);
        // An input with acceptance conditions keeps them and acc_ stays bddfalse, so or-ing acc_
        // into the copied acceptance below changes nothing.
        if (a->number_of_acceptance_conditions() != 0)
          {
            out_->adopt_acceptance_conditions(a->all_acceptance_conditions());
            return;
          }
        int v = dict->claim_acceptance_var(ltl::constant::true_node(), out_);
        acc_ = bdd_ithvar(v);
        out_->adopt_acceptance_conditions(acc_);
      }

      tgba_explicit_number* result() const { return out_; }

      void
      on_state(const state*, int n, tgba_succ_iterator* si) override
      {
        // Read before uncovered_valuations leaves si at its end.
        bdd first_acc = bddfalse;
        si->to_first();
        if (!si->done())
          first_acc = si->transition_acceptance();
        // A state reading only a and !a&b misses !a&!b, which becomes the condition of its edge to
        // state 0.
        bdd missing = uncovered_valuations(si);
        if (missing == bddfalse)
          return;
        out_->intern_state(n);
        out_->intern_state(0);
        sink_made_ = true;
        explicit_transition& t = out_->append_transition(n, 0);
        set_copied_condition(out_, t, missing);
        t.acceptance_conditions = first_acc | acc_;
      }

      void
      on_transition(const state*, int in, const state*, int out,
                    const tgba_succ_iterator* si) override
      {
        assert(in > 0);
        assert(out > 0);
        explicit_transition& t = out_->append_transition(in, out);
        set_copied_condition(out_, t, si->transition_condition());
        t.acceptance_conditions = si->transition_acceptance() | acc_;
      }

      void
      on_end() override
      {
        out_->fuse_parallel_transitions();
        // The loop is added only when some state needed the sink, so a complete input gets no
        // state 0.
        if (sink_made_)
          out_->append_transition(0, 0);
      }

    private:
      tgba_explicit_number* out_;
      bdd acc_;
      bool sink_made_;
    };
  }

  tgba_explicit_number*
  make_complete(const tgba* aut)
  {
    tgbacomplete_iter ci(aut);
    ci.traverse();
    return ci.result();
  }
}
