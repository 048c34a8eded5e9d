/*
 * Filters the transitions of a wrapped automaton by destination. successors() runs the wrapped
 * iterator to its end at once and keeps the transitions whose destination passes keeps_state. It
 * then hands them out from a vector. The two masks differ only in keeps_state, which looks a state
 * up by value equality in a caller's set and keeps either its members or its non-members. The
 * initial state is fixed at construction and duplicated for each caller.
 */
#include "tgba/tgbamask.hh"

#include "tgba/state_ptr.hh"
#include "tgba/succiter.hh"

#include <bdd.h>

#include <cassert>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace vesk
{
  namespace
  {
    // The kept transitions of one state, gathered at once; it holds one
    // reference on each destination.
    class succ_iter_filtered final : public tgba_succ_iterator
    {
    public:
      void
      add(state_ptr dest, const bdd& cond, const bdd& acc)
      {
        transitions_.push_back({std::move(dest), cond, acc});
      }

      void to_first() override { position_ = 0; }
      void to_next() override { ++position_; }
      // position_ runs from 0 to the number of kept transitions, and done holds exactly at the
      // end.
      bool done() const override { return position_ == transitions_.size(); }

      state*
      destination() const override
      {
        assert(!done());
        // The iterator keeps its own reference, so each call gives the caller a new duplicate to
        // release.
        return transitions_[position_].dest->duplicate();
      }

      bdd
      transition_condition() const override
      {
        assert(!done());
        return transitions_[position_].cond;
      }

      bdd
      transition_acceptance() const override
      {
        assert(!done());
        return transitions_[position_].acc;
      }

    private:
      struct transition
      {
        state_ptr dest;
        bdd cond;
        bdd acc;
      };

      std::vector<transition> transitions_;
      std::size_t position_ = 0;
    };

    class tgba_mask_keep final : public tgba_mask
    {
    public:
      tgba_mask_keep(const tgba* masked, const state_set& states,
                     const state* init)
        : tgba_mask(masked, init), states_(states)
      {
      }

      bool
      keeps_state(const state* s) const override
      {
        // The lookup uses state equality, so a different object standing for an equal state
        // matches.
        return states_.find(s) != states_.end();
      }

    private:
      const state_set& states_;
    };

    class tgba_mask_ignore final : public tgba_mask
    {
    public:
      tgba_mask_ignore(const tgba* masked, const state_set& states,
                       const state* init)
        : tgba_mask(masked, init), states_(states)
      {
      }

      bool
      keeps_state(const state* s) const override
      {
        return states_.find(s) == states_.end();
      }

    private:
      const state_set& states_;
    };
  }

  // With init null, the wrapped automaton's initial state is taken; either way the mask holds one
  // reference.
  tgba_mask::tgba_mask(const tgba* masked, const state* init)
    : tgba_proxy(masked), initial_(init ? init : masked->initial_state())
  {
  }

  tgba_mask::~tgba_mask()
  {
    initial_->release();
  }

  state*
  tgba_mask::initial_state() const
  {
    return initial_->duplicate();
  }

  tgba_succ_iterator*
  tgba_mask::successors(const state* local_state, const state* global_state,
                        const tgba* global_automaton) const
  {
    const std::unique_ptr<tgba_succ_iterator> it(
      wrapped_->successors(local_state, global_state, global_automaton));
    auto res = std::make_unique<succ_iter_filtered>();
    for (it->to_first(); !it->done(); it->to_next())
      {
        // A dropped destination is released when dest goes out of scope; a kept one moves into the
        // filtered iterator.
        state_ptr dest(it->destination());
        if (keeps_state(dest.get()))
          res->add(std::move(dest), it->transition_condition(),
                   it->transition_acceptance());
      }
    // If a step throws, both unique_ptrs free their iterators; only on success does the caller
    // receive ownership.
    return res.release();
  }

  tgba*
  new_tgba_mask_keep(const tgba* to_mask, const state_set& to_keep,
                     const state* init)
  {
    return new tgba_mask_keep(to_mask, to_keep, init);
  }

  tgba*
  new_tgba_mask_ignore(const tgba* to_mask, const state_set& to_ignore,
                       const state* init)
  {
    return new tgba_mask_ignore(to_mask, to_ignore, init);
  }
}
