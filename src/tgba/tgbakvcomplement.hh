#pragma once

#include "tgba/tgba.hh"

#include <bdd.h>

#include <string>
#include <utility>
#include <vector>

namespace vesk
{
  class tgba_sgba_proxy;

  // The rank of a state in a level ranking.  An odd rank waits for the
  // acceptance condition condition_var, at position condition_index of
  // the complement's list of conditions; for an even rank both fields are
  // carried along without meaning.  Ranks order by rank, then position.
  struct kv_rank
  {
    unsigned rank;
    int condition_var;
    unsigned condition_index;
  };

  // The complement of any automaton, on the fly, by level rankings with
  // odd-less sets over its state-based view.  A state is a ranking of the
  // view's states reachable on the word read so far and the set of those
  // reached along even ranks since the set was last refilled; transitions
  // leaving a state whose set is empty accept.  Letters are the complete
  // assignments of the variables that the conditions of the current states
  // use.  Exponential: meant for small automata.  The input is not owned;
  // the complement must be destroyed before it and its dictionary.
  class tgba_kv_complement : public tgba
  {
  public:
    // (variable, position) of each acceptance condition of the view.
    using acceptance_list = std::vector<std::pair<int, unsigned>>;

    explicit tgba_kv_complement(const tgba* input);
    ~tgba_kv_complement() override;

    state* initial_state() const override;
    tgba_succ_iterator*
    successors(const state* local_state, const state* global_state = nullptr,
               const tgba* global_automaton = nullptr) const override;
    bdd_dict* get_dict() const override;
    std::string state_to_string(const state* s) const override;
    bdd all_acceptance_conditions() const override;
    bdd negated_acceptance_conditions() const override;

  protected:
    bdd compute_condition_union(const state* s) const override;
    bdd compute_condition_variables(const state* s) const override;

  private:
    tgba_sgba_proxy* state_based_view_;
    bdd acceptance_condition_;
    unsigned state_count_;
    acceptance_list acceptance_list_;
  };
}
