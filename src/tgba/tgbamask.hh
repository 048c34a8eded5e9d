#pragma once

#include "tgba/state.hh"
#include "tgba/tgbaproxy.hh"

#include <unordered_set>

namespace vesk
{
  // A caller-owned set of states, found by state equality.
  using state_set =
    std::unordered_set<const state*, state_hash_functor, state_equal_functor>;

  // A view of an automaton that starts in a chosen state and drops every
  // transition whose destination it does not keep.  The initial state is
  // always there, kept or not.  Condition unions and acceptance sets stay
  // those of the wrapped automaton, hidden transitions included.
  class tgba_mask : public tgba_proxy
  {
  public:
    // init (null for the wrapped automaton's initial state) passes to the
    // mask, which releases it when destroyed.
    tgba_mask(const tgba* masked, const state* init = nullptr);
    ~tgba_mask() override;

    state* initial_state() const override;
    tgba_succ_iterator*
    successors(const state* local_state, const state* global_state = nullptr,
               const tgba* global_automaton = nullptr) const override;

    virtual bool keeps_state(const state* s) const = 0;

  protected:
    const state* initial_;
  };

  // A mask that keeps the states of to_keep; a mask that keeps the states
  // outside to_ignore.  The sets are not copied and must outlive the
  // masks; the caller deletes the masks.
  tgba* new_tgba_mask_keep(const tgba* to_mask, const state_set& to_keep,
                           const state* init = nullptr);
  tgba* new_tgba_mask_ignore(const tgba* to_mask,
                             const state_set& to_ignore,
                             const state* init = nullptr);
}
