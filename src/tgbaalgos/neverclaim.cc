/*
 * Writes an automaton with at most one acceptance condition as a Promela never claim by
 * breadth-first traversal. Each reached state opens a labelled block of `if` options, one per
 * transition, and that block is closed with `fi` before the next label or at the end. A state
 * counts as accepting if the sba says so, or otherwise if its first transition carries every
 * acceptance condition. When transitions of one state disagree on acceptance, the state-based
 * degeneralization is written instead. A non-initial accepting state whose first transition is a
 * true self-loop gets no block, and transitions into it jump to one shared accept_all label
 * written at the end.
 */
#include "tgbaalgos/neverclaim.hh"

#include "ltlast/formula_holder.hh"
#include "ltlvisit/tostring.hh"
#include "tgba/formula2bdd.hh"
#include "tgba/sba.hh"
#include "tgba/state_ptr.hh"
#include "tgba/succiter.hh"
#include "tgba/tgba.hh"
#include "tgba/tgbatba.hh"
#include "tgbaalgos/reachiter.hh"

#include <cassert>
#include <memory>
#include <ostream>
#include <string>

namespace vesk
{
  namespace
  {
    // Whether some reachable state of the automaton has two transitions
    // with different acceptance conditions.
    class acceptance_disagreement final
      : public tgba_reachable_iterator_breadth_first
    {
    public:
      using tgba_reachable_iterator_breadth_first::
        tgba_reachable_iterator_breadth_first;

      void
      on_state(const state*, int, tgba_succ_iterator* si) override
      {
        // A state with no transition or only one cannot disagree. Every later transition is
        // compared against the first.
        si->to_first();
        if (si->done())
          return;
        bdd first = si->transition_acceptance();
        for (si->to_next(); !si->done(); si->to_next())
          if (si->transition_acceptance() != first)
            found = true;
      }

      bool found = false;
    };

    bool
    acceptance_disagrees(const tgba* g)
    {
      acceptance_disagreement d(g);
      d.traverse();
      return d.found;
    }

    class never_claim_bfs final : public tgba_reachable_iterator_breadth_first
    {
    public:
      never_claim_bfs(const tgba* a, std::ostream& os, const ltl::formula* f,
                      bool comments)
        : tgba_reachable_iterator_breadth_first(a), os_(os), f_(f),
          comments_(comments), all_acc_conds_(a->all_acceptance_conditions()),
          sba_(dynamic_cast<const sba*>(a))
      {
      }

      void
      on_start() override
      {
        os_ << "never {";
        if (f_)
          {
            os_ << " /* ";
            ltl::print_formula(f_, os_, false) << " */";
          }
        os_ << '\n';
        // Labels recognise the initial state by compare() rather than by pointer, so a copy is
        // kept for the whole traversal.
        init_.reset(automaton_->initial_state());
      }

      void
      on_end() override
      {
        if (fi_needed_)
          os_ << "  fi;\n";
        // This is written once, however many states were folded into it.
        if (accept_all_ != -1)
          os_ << "accept_all:\n  skip\n";
        os_ << "}" << std::endl;
      }

      bool
      state_is_accepting(const state* s) const
      {
        if (sba_)
          return sba_->is_accepting_state(s);
        std::unique_ptr<tgba_succ_iterator> it(automaton_->successors(s));
        it->to_first();
        // Only the first transition is read. This is exact only when all of a state's transitions
        // agree, which the degeneralization in write_never_claim arranges when they do not.
        return !it->done() && it->transition_acceptance() == all_acc_conds_;
      }

      // Whether s's first transition is a true self-loop.
      bool
      first_transition_loops_on_true(const state* s,
                                     const tgba_succ_iterator* it) const
      {
        if (it->transition_condition() != bddtrue)
          return false;
        // The destination is owned here and released after the comparison.
        const state_ptr d(it->destination());
        return d->compare(s) == 0;
      }

      std::string
      get_state_label(const state* s, int n) const
      {
        bool accepting = state_is_accepting(s);
        // The initial state always keeps its init label, even when it loops on true. This matches
        // on_state, which never folds the initial state into accept_all.
        if (s->compare(init_.get()) == 0)
          return accepting ? "accept_init" : "T0_init";
        std::string number = std::to_string(n);
        if (!accepting)
          return "T0_S" + number;
        std::unique_ptr<tgba_succ_iterator> it(automaton_->successors(s));
        it->to_first();
        // This is the same test on_state uses to skip a state, so every transition into a skipped
        // state goes to the shared accept_all label.
        if (!it->done() && first_transition_loops_on_true(s, it.get()))
          return "accept_all";
        return "accept_S" + number;
      }

      void
      write_label_line(const state* s, const std::string& label)
      {
        os_ << label << ':';
        if (comments_)
          os_ << " /* " << automaton_->state_to_string(s) << " */";
      }

      void
      on_state(const state* s, int n, tgba_succ_iterator*) override
      {
        std::unique_ptr<tgba_succ_iterator> it(automaton_->successors(s));
        it->to_first();
        if (it->done())
          {
            close_block();
            std::string label = get_state_label(s, n);
            write_label_line(s, label);
            // A state without successors gets a block whose only option has the guard (0). The
            // claim can therefore never leave it, and the block still needs its `fi`.
            os_ << "\n  if\n  :: (0) -> goto " << label << '\n';
            fi_needed_ = true;
            return;
          }
        // Such a state is not written at all. Its number is recorded so that on_transition drops
        // its outgoing transitions and on_end writes accept_all once.
        if (state_is_accepting(s) && s->compare(init_.get()) != 0
            && first_transition_loops_on_true(s, it.get()))
          {
            accept_all_ = n;
            return;
          }
        // The first state closes nothing, because fi_needed_ is still false then.
        close_block();
        write_label_line(s, get_state_label(s, n));
        os_ << "\n  if\n";
        fi_needed_ = true;
      }

      void
      on_transition(const state*, int in, const state*, int out,
                    const tgba_succ_iterator* si) override
      {
        if (in == accept_all_)
          return;
        os_ << "  :: (";
        {
          // The condition is converted to a formula and printed in Spin syntax. The holder frees
          // the formula at the end of this block.
          const ltl::formula_holder f(
            formula_of_bdd(si->transition_condition(), automaton_->get_dict()));
          ltl::print_formula_spin(f.get(), os_, true);
        }
        const state_ptr d(si->destination());
        os_ << ") -> goto " << get_state_label(d.get(), out) << '\n';
      }

    private:
      void
      close_block()
      {
        if (fi_needed_)
          os_ << "  fi;\n";
      }

      std::ostream& os_;
      const ltl::formula* f_;
      int accept_all_ = -1;
      bool fi_needed_ = false;
      state_ptr init_;
      bool comments_;
      bdd all_acc_conds_;
      const sba* sba_;
    };

    std::ostream&
    write_claim(std::ostream& os, const tgba* g, const ltl::formula* f,
                bool comments)
    {
      never_claim_bfs n(g, os, f, comments);
      n.traverse();
      return os;
    }
  }

  bool
  never_claim_degeneralizes(const tgba* g)
  {
    // With transitions that disagree, no state of g is accepting as a
    // whole: the degeneralization moves acceptance onto states, and all
    // transitions of each of its states agree.
    return !dynamic_cast<const sba*>(g)
      && g->number_of_acceptance_conditions() == 1 && acceptance_disagrees(g);
  }

  std::ostream&
  write_never_claim(std::ostream& os, const tgba* g, const ltl::formula* f,
                    bool comments)
  {
    // This is a precondition: the label scheme knows a single acceptance condition only.
    assert(g->number_of_acceptance_conditions() <= 1);
    if (never_claim_degeneralizes(g))
      {
        // The proxy lives only while the claim is written, so its states must not outlive this
        // call.
        tgba_sba_proxy proxy(g);
        return write_claim(os, &proxy, f, comments);
      }
    return write_claim(os, g, f, comments);
  }
}
