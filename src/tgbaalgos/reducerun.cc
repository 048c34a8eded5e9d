#include "tgbaalgos/reducerun.hh"

#include "tgba/state.hh"
#include "tgba/state_ptr.hh"
#include "tgba/tgba.hh"
#include "tgbaalgos/bfssteps.hh"
#include "tgbaalgos/emptiness.hh"
#include "tgbaalgos/heldstates.hh"

#include <cassert>
#include <memory>
#include <unordered_set>

namespace vesk
{
  namespace
  {
    using state_set = std::unordered_set<const state*, state_hash_functor,
                                         state_equal_functor>;

    // Shortest paths to a state of the target set, through every state;
    // one canonical copy of each state met, kept for the whole reduction.
    class shortest_path final : public bfs_steps
    {
    public:
      shortest_path(const tgba* a, const state_set* target)
        : bfs_steps(a), target_(target)
      {
      }

      ~shortest_path() override { release_states(seen_); }

      const state*
      admit(const state* s) override
      {
        state_ptr owned(s);
        auto [i, fresh] = seen_.insert(s);
        if (fresh)
          owned.release();
        return *i;
      }

      bool
      is_goal(tgba_run::step&, const state* dest) override
      {
        return target_->count(dest) > 0;
      }

    private:
      const state_set* target_;
      state_set seen_;
    };
  }

  tgba_run*
  shorten_run(const tgba* a, const tgba_run* org)
  {
    auto res = std::make_unique<tgba_run>();
    bdd all = a->all_acceptance_conditions();

    // The shortest end of the cycle that meets every condition; at least
    // one step, since with no condition every set equals all.
    auto seg = org->cycle.end();
    bdd acc = bddfalse;
    do
      {
        assert(seg != org->cycle.begin());
        --seg;
        acc |= seg->acc;
      }
    while (acc != all);
    const state* segment_start = seg->s;

    // From there, the shortest segment that meets them all.
    acc = bddfalse;
    do
      {
        assert(seg != org->cycle.end());
        res->cycle.push_back({seg->s->duplicate(), seg->label, seg->acc});
        acc |= seg->acc;
        ++seg;
      }
    while (acc != all);

    state_set target;
    shortest_path search(a, &target);
    const state* s =
      seg == org->cycle.end() ? org->cycle.front().s : seg->s;
    if (s != segment_start)
      {
        target.insert(segment_start);
        const state* start = search.admit(s->duplicate());
        s = search.find_path(start, res->cycle);
        target.clear();
        // A run that is not a run of a may lead nowhere.
        assert(s);
        assert(s->compare(segment_start) == 0);
      }

    for (const tgba_run::step& st: res->cycle)
      target.insert(st.s);
    state_ptr init(a->initial_state());
    const state* cycle_entry;
    if (auto i = target.find(init.get()); i != target.end())
      {
        cycle_entry = *i;
      }
    else
      {
        cycle_entry =
          search.find_path(search.admit(init.release()), res->prefix);
        assert(cycle_entry);
      }

    auto cycle_ep_it = res->cycle.begin();
    while (cycle_ep_it != res->cycle.end()
           && cycle_ep_it->s->compare(cycle_entry) != 0)
      ++cycle_ep_it;
    assert(cycle_ep_it != res->cycle.end());
    res->cycle.splice(res->cycle.end(), res->cycle, res->cycle.begin(),
                      cycle_ep_it);
    return res.release();
  }
}
