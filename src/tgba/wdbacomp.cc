/*
 * Complements a weak deterministic automaton on the fly by wrapping each input state and adding a
 * sink, a proxy state with a null part. The successor iterator first replays the input's
 * transitions with their acceptance swapped, tracking in remaining_ the letters not yet read, then
 * offers one accepting transition on those letters to the sink. The sink's iterator has no input,
 * so it reads true and loops on itself. The automaton keeps the input's acceptance condition, or
 * claims a fresh variable for the true formula when the input has none.
 */
#include "tgba/wdbacomp.hh"

#include "ltlast/constant.hh"
#include "tgba/bdddict.hh"
#include "tgba/state_ptr.hh"
#include "tgba/tgba.hh"

#include <bdd.h>

#include <cassert>
#include <memory>

namespace vesk
{
  namespace
  {
    // A state of the input, or the sink (null).
    class state_wdba_comp_proxy final : public state
    {
    public:
      // Takes over s.
      explicit state_wdba_comp_proxy(const state* s) : wrapped_(s) {}
      state_wdba_comp_proxy(const state_wdba_comp_proxy&) = delete;
      state_wdba_comp_proxy& operator=(const state_wdba_comp_proxy&) = delete;

      // The sink sorts after every other state.
      int
      compare(const state* other) const override
      {
        const state_wdba_comp_proxy* o =
          dynamic_cast<const state_wdba_comp_proxy*>(other);
        assert(o);
        if (wrapped_ && o->wrapped_)
          return wrapped_->compare(o->wrapped_.get());
        if (!wrapped_ && !o->wrapped_)
          return 0;
        // The sink is the only state with a null part, so it orders after every input state.
        return wrapped_ ? -1 : 1;
      }

      std::size_t
      hash_value() const override
      {
        // The sink hashes to 0, as an input state may; compare tells them apart.
        return wrapped_ ? wrapped_->hash_value() : 0;
      }

      state*
      duplicate() const override
      {
        return new state_wdba_comp_proxy(wrapped_ ? wrapped_->duplicate()
                                                  : nullptr);
      }

      const state* wrapped() const { return wrapped_.get(); }

    private:
      state_ptr wrapped_;
    };

    // The input's transitions, then, for the letters none of them reads,
    // one accepting transition to the sink.
    class tgba_wdba_comp_proxy_succ_iterator final : public tgba_succ_iterator
    {
    public:
      tgba_wdba_comp_proxy_succ_iterator(tgba_succ_iterator* it,
                                         const bdd& acceptance_condition,
                                         bool input_accepts_all)
        : it_(it), acceptance_condition_(acceptance_condition),
          remaining_(bddtrue), input_accepts_all_(input_accepts_all)
      {
      }

      void
      to_first() override
      {
        if (it_)
          it_->to_first();
        remaining_ = bddtrue;
      }

      void
      to_next() override
      {
        // The condition is read before advancing, since afterwards the iterator shows the next
        // transition; on the sink transition this empties remaining_ and ends the iteration.
        remaining_ &= !transition_condition();
        if (on_input())
          it_->to_next();
      }

      bool
      done() const override
      {
        // When the input's transitions already read every letter, remaining_ reaches false after
        // the last of them and no sink transition follows: transitions on p and !p take it from
        // true to !p to false.
        return remaining_ == bddfalse;
      }

      state*
      destination() const override
      {
        if (on_input())
          return new state_wdba_comp_proxy(it_->destination());
        return new state_wdba_comp_proxy(nullptr);
      }

      bdd
      transition_condition() const override
      {
        if (on_input())
          return it_->transition_condition();
        // After the input's transitions this is the set of letters none of them read, such as !p
        // after a single transition on p; for the sink state it is true.
        return remaining_;
      }

      bdd
      transition_acceptance() const override
      {
        if (!on_input())
          return acceptance_condition_;
        // Without acceptance conditions every infinite run of the input
        // is accepting, so no run that stays in the input may be.
        if (input_accepts_all_)
          return bddfalse;
        // An input transition without the condition accepts in the complement, and one with it
        // does not.
        if (it_->transition_acceptance() == bddfalse)
          return acceptance_condition_;
        return bddfalse;
      }

    private:
      // A null it_, as for the sink, is never on input.
      bool on_input() const { return it_ && !it_->done(); }

      std::unique_ptr<tgba_succ_iterator> it_;
      bdd acceptance_condition_;
      bdd remaining_;
      bool input_accepts_all_;
    };

    class tgba_wdba_comp_proxy final : public tgba
    {
    public:
      explicit tgba_wdba_comp_proxy(const tgba* input)
        : input_(input),
          acceptance_condition_(input->all_acceptance_conditions()),
          input_accepts_all_(acceptance_condition_ == bddfalse)
      {
        if (input_accepts_all_)
          {
            // The fresh variable is claimed under this so that the destructor's release covers it.
            int v = get_dict()->claim_acceptance_var(
              ltl::constant::true_node(), this);
            acceptance_condition_ = bdd_ithvar(v);
          }
      }

      ~tgba_wdba_comp_proxy() override
      {
        get_dict()->release_all_vars_of(this);
      }

      state*
      initial_state() const override
      {
        // The proxy takes over the input's initial state.
        return new state_wdba_comp_proxy(input_->initial_state());
      }

      tgba_succ_iterator*
      successors(const state* local_state, const state* global_state,
                 const tgba* global_automaton) const override
      {
        const state_wdba_comp_proxy* s = proxy_state(local_state);
        assert(s);
        tgba_succ_iterator* it = nullptr;
        // The sink has no input iterator, so its iterator yields only the sink transition.
        if (s->wrapped())
          it = input_->successors(s->wrapped(), global_state,
                                  global_automaton);
        return new tgba_wdba_comp_proxy_succ_iterator(
          it, acceptance_condition_, input_accepts_all_);
      }

      bdd_dict*
      get_dict() const override
      {
        return input_->get_dict();
      }

      std::string
      state_to_string(const state* in) const override
      {
        const state_wdba_comp_proxy* s = proxy_state(in);
        assert(s);
        if (!s->wrapped())
          return "(*)";
        return input_->state_to_string(s->wrapped());
      }

      state*
      projected_state(const state* in, const tgba* t) const override
      {
        const state_wdba_comp_proxy* s2 = proxy_state(in);
        assert(s2);
        // Onto this automaton any state projects as a copy, the sink included; onto any other the
        // sink has no image.
        if (t == this)
          return s2->duplicate();
        if (!s2->wrapped())
          return nullptr;
        return input_->projected_state(s2->wrapped(), t);
      }

      bdd
      all_acceptance_conditions() const override
      {
        return acceptance_condition_;
      }

      bdd
      negated_acceptance_conditions() const override
      {
        return !acceptance_condition_;
      }

    protected:
      bdd
      compute_condition_union(const state*) const override
      {
        // Every state is complete: the input's conditions and the sink transition together read
        // every letter.
        return bddtrue;
      }

      bdd
      compute_condition_variables(const state* in) const override
      {
        const state_wdba_comp_proxy* s = proxy_state(in);
        assert(s);
        // The sink's only transition reads true, which uses no variable.
        if (!s->wrapped())
          return bddtrue;
        return input_->condition_variables(s->wrapped());
      }

    private:
      static const state_wdba_comp_proxy*
      proxy_state(const state* s)
      {
        return dynamic_cast<const state_wdba_comp_proxy*>(s);
      }

      const tgba* input_;
      bdd acceptance_condition_;
      bool input_accepts_all_;
    };
  }

  tgba*
  weak_deterministic_complement(const tgba* input)
  {
    return new tgba_wdba_comp_proxy(input);
  }
}
