/*
 * Provides the shared parts of every automaton: default transition notes and projections, plus
 * lazily filled caches. These are the acceptance count and one (state, result) entry each for
 * condition_union and condition_variables, replaced whenever a state that compares unequal is
 * asked.
 */
#include "tgba/tgba.hh"

namespace vesk
{
  // acceptance_count_ starts at -1, meaning not yet counted.
  tgba::tgba()
    : last_union_state_(nullptr), last_variables_state_(nullptr),
      last_union_(bddfalse), last_variables_(bddfalse), acceptance_count_(-1)
  {
  }

  tgba::~tgba()
  {
    release_cached_states();
  }

  std::string
  tgba::transition_to_string(const tgba_succ_iterator*) const
  {
    return "";
  }

  state*
  tgba::projected_state(const state* s, const tgba* t) const
  {
    if (t == this)
      return s->duplicate();
    return nullptr;
  }

  unsigned
  tgba::number_of_acceptance_conditions() const
  {
    if (acceptance_count_ >= 0)
      return static_cast<unsigned>(acceptance_count_);
    // Counts by removing one satisfying path of the acceptance set per iteration until nothing
    // remains.
    int n = 0;
    bdd a = all_acceptance_conditions();
    while (a != bddfalse)
      {
        ++n;
        bdd m = bdd_satone(a);
        a &= !m;
      }
    acceptance_count_ = n;
    return static_cast<unsigned>(n);
  }

  bdd
  tgba::condition_union(const state* s) const
  {
    if (last_union_state_ && last_union_state_->compare(s) == 0)
      return last_union_;
    bdd v = compute_condition_union(s);
    last_union_ = v;
    if (last_union_state_)
      last_union_state_->release();
    // The cache keeps its own copy, since s remains the caller's and may be released after this
    // call.
    last_union_state_ = s->duplicate();
    return v;
  }

  bdd
  tgba::condition_variables(const state* s) const
  {
    if (last_variables_state_ && last_variables_state_->compare(s) == 0)
      return last_variables_;
    bdd v = compute_condition_variables(s);
    last_variables_ = v;
    if (last_variables_state_)
      last_variables_state_->release();
    last_variables_state_ = s->duplicate();
    return v;
  }

  void
  tgba::release_cached_states() const
  {
    if (last_union_state_)
      last_union_state_->release();
    if (last_variables_state_)
      last_variables_state_->release();
    // Nulls the pointers, so the base destructor's later call releases nothing twice.
    forget_cached_states();
  }

  void
  tgba::forget_cached_states() const
  {
    last_union_state_ = nullptr;
    last_variables_state_ = nullptr;
  }
}
