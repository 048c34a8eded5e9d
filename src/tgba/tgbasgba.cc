/*
 * Presents a transition-based automaton as a state-based one, on the fly, by pairing each wrapped
 * state with the acceptance set of the transition that reached it. The successor iterator wraps
 * the inner iterator and builds each destination from the inner destination and the inner
 * transition acceptance; the initial state carries the empty set. When emulation is on, the single
 * claimed variable replaces the acceptance reported for transitions, states and the whole
 * automaton. Letters, variables and exploration still come from the wrapped automaton.
 */
#include "tgba/tgbasgba.hh"

#include "ltlast/constant.hh"
#include "misc/hashfunc.hh"
#include "tgba/bdddict.hh"
#include "tgba/bddprint.hh"
#include "tgba/state_ptr.hh"

#include <cassert>
#include <cstdint>
#include <memory>

namespace vesk
{
  namespace
  {
    class state_sgba_proxy final : public state
    {
    public:
      // Takes over s.
      state_sgba_proxy(const state* s, const bdd& acc) : wrapped_(s), acc_(acc)
      {
      }
      state_sgba_proxy(const state_sgba_proxy&) = delete;
      state_sgba_proxy& operator=(const state_sgba_proxy&) = delete;

      int
      compare(const state* other) const override
      {
        const state_sgba_proxy* o =
          dynamic_cast<const state_sgba_proxy*>(other);
        assert(o);
        // Orders first by wrapped state, then by the acceptance BDD's node id. Equal node ids mean
        // the same BDD, so two proxies compare equal only when both parts match.
        int r = wrapped_->compare(o->wrapped_.get());
        if (r != 0)
          return r;
        return acc_.id() - o->acc_.id();
      }

      std::size_t
      hash_value() const override
      {
        // Hashes both parts that compare() looks at, so states that compare equal also hash equal.
        std::int64_t acc = acc_.id();
        return integer_hash_mix(static_cast<std::uint64_t>(acc))
          ^ integer_hash_mix(wrapped_->hash_value());
      }

      state*
      duplicate() const override
      {
        // Each copy is a new proxy holding its own duplicate of the wrapped state; proxies are not
        // shared.
        return new state_sgba_proxy(wrapped_->duplicate(), acc_);
      }

      const state* wrapped() const { return wrapped_.get(); }
      const bdd& acceptance() const { return acc_; }

    private:
      state_ptr wrapped_;
      bdd acc_;
    };

    class tgba_sgba_proxy_succ_iterator final : public tgba_succ_iterator
    {
    public:
      tgba_sgba_proxy_succ_iterator(tgba_succ_iterator* it, bool emulating,
                                    const bdd& emulated_acc)
        : wrapped_(it), emulating_(emulating), emulated_acc_(emulated_acc)
      {
      }

      void to_first() override { wrapped_->to_first(); }
      void to_next() override { wrapped_->to_next(); }
      bool done() const override { return wrapped_->done(); }

      state*
      destination() const override
      {
        const state* d = wrapped_->destination();
        // The set stored here is always the wrapped transition's acceptance, even while emulating.
        // Only the readers (state_acceptance, state_to_string) substitute the emulated variable.
        return new state_sgba_proxy(d, wrapped_->transition_acceptance());
      }

      bdd
      transition_condition() const override
      {
        return wrapped_->transition_condition();
      }

      bdd
      transition_acceptance() const override
      {
        // While emulating, every transition carries the one emulated condition.
        if (emulating_)
          return emulated_acc_;
        return wrapped_->transition_acceptance();
      }

    private:
      std::unique_ptr<tgba_succ_iterator> wrapped_;
      bool emulating_;
      bdd emulated_acc_;
    };

    const state_sgba_proxy*
    proxy_state(const state* s)
    {
      return dynamic_cast<const state_sgba_proxy*>(s);
    }
  }

  tgba_sgba_proxy::tgba_sgba_proxy(const tgba* a, bool emulate_if_none)
    : automaton_(a), emulating_(false), emulated_acc_(bddfalse)
  {
    bdd_dict* d = get_dict();
    // Emulates only when asked to and when the automaton has no conditions; otherwise
    // emulated_acc_ stays bddfalse and is never read.
    if (emulate_if_none && a->number_of_acceptance_conditions() == 0)
      {
        emulating_ = true;
        emulated_acc_ =
          bdd_ithvar(d->claim_acceptance_var(ltl::constant::true_node(), this));
      }
    // Registered under this proxy together with the emulated variable, so the destructor's
    // release_all_vars_of(this) gives back both.
    d->claim_all_vars_of(a, this);
  }

  tgba_sgba_proxy::~tgba_sgba_proxy()
  {
    get_dict()->release_all_vars_of(this);
  }

  state*
  tgba_sgba_proxy::initial_state() const
  {
    // No transition enters the initial state, so it carries the empty set, bddfalse.
    return new state_sgba_proxy(automaton_->initial_state(), bddfalse);
  }

  tgba_succ_iterator*
  tgba_sgba_proxy::successors(const state* local_state,
                              const state* global_state,
                              const tgba* global_automaton) const
  {
    const state_sgba_proxy* s = proxy_state(local_state);
    assert(s);
    tgba_succ_iterator* it =
      automaton_->successors(s->wrapped(), global_state, global_automaton);
    return new tgba_sgba_proxy_succ_iterator(it, emulating_, emulated_acc_);
  }

  bdd_dict*
  tgba_sgba_proxy::get_dict() const
  {
    return automaton_->get_dict();
  }

  std::string
  tgba_sgba_proxy::state_to_string(const state* in) const
  {
    const state_sgba_proxy* s = proxy_state(in);
    assert(s);
    // Picks the shown set the same way state_acceptance does, so the text and the reported
    // acceptance agree.
    bdd shown = emulating_ ? emulated_acc_ : s->acceptance();
    std::string a = format_bdd_acc_set(get_dict(), shown);
    // The space is added only when there is a set to show, so a state without conditions prints
    // exactly as the wrapped one.
    if (!a.empty())
      a = " " + a;
    return automaton_->state_to_string(s->wrapped()) + a;
  }

  bdd
  tgba_sgba_proxy::all_acceptance_conditions() const
  {
    if (emulating_)
      return emulated_acc_;
    return automaton_->all_acceptance_conditions();
  }

  bdd
  tgba_sgba_proxy::negated_acceptance_conditions() const
  {
    // Negation of the single emulated variable, the only condition that exists while emulating.
    if (emulating_)
      return !emulated_acc_;
    return automaton_->negated_acceptance_conditions();
  }

  bdd
  tgba_sgba_proxy::state_acceptance(const state* in) const
  {
    const state_sgba_proxy* s = proxy_state(in);
    assert(s);
    if (emulating_)
      return emulated_acc_;
    return s->acceptance();
  }

  // The letters and the variables are the wrapped automaton's, also while
  // a condition is emulated: emulation only changes acceptance.
  bdd
  tgba_sgba_proxy::compute_condition_union(const state* in) const
  {
    const state_sgba_proxy* s = proxy_state(in);
    assert(s);
    return automaton_->condition_union(s->wrapped());
  }

  bdd
  tgba_sgba_proxy::compute_condition_variables(const state* in) const
  {
    const state_sgba_proxy* s = proxy_state(in);
    assert(s);
    return automaton_->condition_variables(s->wrapped());
  }
}
