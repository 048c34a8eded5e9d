#pragma once

#include "tgba/tgba.hh"

#include <bdd.h>

#include <list>
#include <unordered_map>
#include <unordered_set>

namespace vesk
{
  class state_tba_proxy;

  // Degeneralization on the fly: a proxy state is a pair (state of the
  // wrapped automaton, position in a fixed cycle of its acceptance
  // conditions), and a transition is accepting when it completes the
  // cycle.  The result has one acceptance condition, a variable claimed
  // for the constant true formula.  The wrapped automaton is not owned and
  // must outlive the proxy.  Proxy states are unique per proxy and owned
  // by it.
  class tgba_tba_proxy : public tgba
  {
  public:
    explicit tgba_tba_proxy(const tgba* a);
    ~tgba_tba_proxy() override;

    state* initial_state() const override;
    tgba_succ_iterator*
    successors(const state* s, const state* global_state = nullptr,
               const tgba* global_automaton = nullptr) const override;
    bdd_dict* get_dict() const override;
    std::string state_to_string(const state* s) const override;
    state* projected_state(const state* s, const tgba* t) const override;
    bdd all_acceptance_conditions() const override;
    bdd negated_acceptance_conditions() const override;

  protected:
    bdd compute_condition_union(const state* s) const override;
    bdd compute_condition_variables(const state* s) const override;

    using cycle_list = std::list<bdd>;
    // An element of cycle_: positions are element identities, not values.
    using position = cycle_list::const_iterator;

    // The proxy state (w, p); takes w over.
    state_tba_proxy* unique_proxy_state(const state* w, position p) const;
    // The acceptance conditions that every transition leaving w carries.
    bdd common_outgoing_acceptance(const state* w) const;
    // The acceptance conditions that some transition leaving w carries.
    bdd any_outgoing_acceptance(const state* w) const;

    struct proxy_hash
    {
      std::size_t operator()(const state_tba_proxy* s) const;
    };
    struct proxy_equal
    {
      bool operator()(const state_tba_proxy* l,
                      const state_tba_proxy* r) const;
    };
    using acceptance_cache =
      std::unordered_map<const state*, bdd, state_hash_functor,
                         state_equal_functor>;

    cycle_list cycle_;
    const tgba* wrapped_;
    bdd acceptance_var_;
    mutable acceptance_cache common_cache_;
    mutable acceptance_cache any_cache_;
    mutable std::unordered_set<state_tba_proxy*, proxy_hash, proxy_equal>
      unique_states_;
  };

  // The state-based result: the cycle gets a last position holding true,
  // and the states at that position are the accepting ones.  This is not
  // an sba: clients that want the state test look for this class.
  class tgba_sba_proxy : public tgba_tba_proxy
  {
  public:
    explicit tgba_sba_proxy(const tgba* a);

    state* initial_state() const override;
    bool is_accepting_state(const state* s) const;

  private:
    position cycle_start_;
  };
}
