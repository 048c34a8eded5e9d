/*
 * Builds an accepting run from the data an SCC-based search leaves behind: the heap of numbered
 * states, the root stack of components and the cycle seed. accepting_run first calls
 * accepting_cycle, which chains breadth-first searches inside the top component until every
 * acceptance condition is met and the walk is back at the seed. It then finds a shortest prefix
 * from the initial state to any cycle state and rotates the cycle so that it begins where the
 * prefix enters it. shortest_path admits any live state of the heap, while scc_bfs admits only
 * states numbered at or above the component's root.
 */
#include "tgbaalgos/gtec/ce.hh"

#include "tgba/state_ptr.hh"
#include "tgba/tgba.hh"
#include "tgbaalgos/bfssteps.hh"
#include "tgbaalgos/gtec/status.hh"

#include <cassert>
#include <memory>
#include <ostream>
#include <unordered_set>

namespace vesk
{
  namespace
  {
    using state_set = std::unordered_set<const state*, state_hash_functor,
                                         state_equal_functor>;

    // Shortest paths through the live states of the heap to a state of
    // the target set.
    class shortest_path final : public bfs_steps
    {
    public:
      shortest_path(const state_set* t, const couvreur99_status* ecs,
                    couvreur99_check_result* r)
        : bfs_steps(ecs->aut), target_(t), ecs_(ecs), r_(r)
      {
      }

      const state*
      admit(const state* s) override
      {
        // Counts every admitted state, repeats included.
        r_->add_prefix_state();
        auto sip = ecs_->h->find(s);
        // A state absent from the heap is given back and never explored.
        if (!sip.first)
          {
            s->release();
            return nullptr;
          }
        // Heap states with index -1 are not walked.
        if (*sip.second == -1)
          return nullptr;
        // The heap's own object is returned, so the path uses states the heap keeps alive.
        return sip.first;
      }

      bool
      is_goal(tgba_run::step&, const state* dest) override
      {
        return target_->count(dest) > 0;
      }

    private:
      const state_set* target_;
      const couvreur99_status* ecs_;
      couvreur99_check_result* r_;
    };

    // Shortest paths inside the accepting component, first to a
    // transition that meets an acceptance condition still pending, then,
    // once none is, back to the cycle seed.
    class scc_bfs final : public bfs_steps
    {
    public:
      scc_bfs(const couvreur99_status* ecs, couvreur99_check_result* r,
              bdd& acc_to_traverse)
        : bfs_steps(ecs->aut), ecs_(ecs), r_(r),
          acc_to_traverse_(acc_to_traverse), scc_root_(ecs->root.top().index)
      {
      }

      const state*
      admit(const state* s) override
      {
        auto sip = ecs_->h->find(s);
        if (!sip.first)
          {
            s->release();
            return nullptr;
          }
        if (*sip.second < scc_root_)
          return nullptr;
        r_->add_cycle_state();
        return sip.first;
      }

      bool
      is_goal(tgba_run::step& st, const state* dest) override
      {
        // Removes the step's conditions from those pending: with {A, B} pending, a step with {B}
        // leaves {A} and ends this search.
        bdd less = bdd_apply(acc_to_traverse_, st.acc, bddop_diff);
        if (less != acc_to_traverse_)
          {
            acc_to_traverse_ = less;
            return true;
          }
        // Once nothing is pending, only a step back to the seed ends the search, closing the
        // cycle.
        return acc_to_traverse_ == bddfalse && dest == ecs_->cycle_seed;
      }

    private:
      const couvreur99_status* ecs_;
      couvreur99_check_result* r_;
      bdd& acc_to_traverse_;
      int scc_root_;
    };
  }

  couvreur99_check_result::couvreur99_check_result(
    const couvreur99_status* ecs, option_values o)
    : emptiness_check_result(ecs->aut, std::move(o)), ecs_(ecs)
  {
  }

  tgba_run*
  couvreur99_check_result::accepting_run()
  {
    // The caller owns the run; run_ keeps a pointer only while it is built.
    run_ = new tgba_run;
    assert(!ecs_->root.empty());
    accepting_cycle();

    state_set ss;
    for (const tgba_run::step& st: run_->cycle)
      ss.insert(st.s);

    const state* cycle_entry;
    state_ptr init(ecs_->aut->initial_state());
    // When the initial state is already on the cycle, the prefix stays empty.
    if (auto i = ss.find(init.get()); i != ss.end())
      {
        cycle_entry = *i;
      }
    else
      {
        shortest_path sp(&ss, ecs_, this);
        // admit returns the heap's copy of the initial state.
        const state* start = sp.admit(init.release());
        assert(start);
        // Appends the path to the prefix and returns the cycle state it reached.
        cycle_entry = sp.find_path(start, run_->prefix);
        assert(cycle_entry);
      }

    // The cycle starts where the prefix enters it.
    auto cycle_ep_it = run_->cycle.begin();
    while (cycle_ep_it != run_->cycle.end()
           && cycle_ep_it->s->compare(cycle_entry) != 0)
      ++cycle_ep_it;
    assert(cycle_ep_it != run_->cycle.end());
    // Rotates the cycle so that it starts at the entry: cycle x, y, z with entry y becomes y, z,
    // x.
    run_->cycle.splice(run_->cycle.end(), run_->cycle, run_->cycle.begin(),
                       cycle_ep_it);

    // Lengths are saved now because the caller may delete the run.
    prefix_length_ = run_->prefix.size();
    cycle_length_ = run_->cycle.size();
    return run_;
  }

  void
  couvreur99_check_result::accepting_cycle()
  {
    bdd acc_to_traverse = ecs_->aut->all_acceptance_conditions();
    const state* substart = ecs_->cycle_seed;
    // Each round starts a fresh search from where the last one ended, sharing acc_to_traverse so
    // that its updates persist.
    do
      {
        scc_bfs b(ecs_, this, acc_to_traverse);
        substart = b.find_path(substart, run_->cycle);
        assert(substart);
      }
    while (acc_to_traverse != bddfalse || substart != ecs_->cycle_seed);
  }

  unsigned
  couvreur99_check_result::search_space_states() const
  {
    int t = ecs_->root.top().index;
    std::unique_ptr<numbered_state_heap_const_iterator> i(ecs_->h->iterator());
    unsigned n = 0;
    // Counts heap states whose index is at or above the top root's index.
    for (i->first(); !i->done(); i->next())
      if (i->get_index() >= t)
        ++n;
    return n;
  }

  void
  couvreur99_check_result::write_counts(std::ostream& os) const
  {
    ecs_->write_counts(os);
    os << prefix_length_ << " states in run_->prefix" << std::endl;
    os << cycle_length_ << " states in run_->cycle" << std::endl;
  }
}
