/*
 * Splits an automaton along routes through its SCC graph. find_scc_paths runs an iterative
 * depth-first search over components and, in post-order, lists for each one the routes from it to
 * accepting components, weighted by their numbers of states. split_along_scc_paths merges the
 * initial component's routes pairwise by smallest path_distance. It then copies, breadth-first,
 * the part of the automaton staying inside each group. Route records belong to the lists, and
 * owned_paths deletes them unless they are handed over.
 */
#include "tgbaalgos/cutscc.hh"

#include "tgba/state_ptr.hh"
#include "tgbaalgos/copying.hh"
#include "tgbaalgos/scc.hh"
#include "tgbaalgos/stateset.hh"

#include <algorithm>
#include <cassert>
#include <deque>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace vesk
{
  namespace
  {
    std::vector<std::int32_t>
    component_weights(const scc_decomposition& sm)
    {
      std::vector<std::int32_t> res(sm.component_count());
      for (unsigned n = 0; n < sm.component_count(); ++n)
        res[n] = static_cast<std::int32_t>(sm.states_in(n).size());
      return res;
    }

    unsigned
    initial_component(const tgba* aut, const scc_decomposition& sm)
    {
      const state_ptr init(aut->initial_state());
      return sm.scc_of_state(init.get());
    }

    // Appends to e's list its routes through each successor, or the route
    // made of e alone when e is accepting and no successor leads on.
    void
    finalize(unsigned e, const scc_decomposition& sm,
             const std::vector<std::int32_t>& weights, scc_path_lists& lists)
    {
      // Stays false when no successor has a route, for instance when nothing accepting lies below
      // any of them.
      bool continued = false;
      for (const auto& [s, cond] : sm.successors_of(e))
        for (const scc_path* p : lists[s])
          {
            continued = true;
            // Each successor route, extended with e, becomes a new record: with e of 2 states and
            // a successor route {4} of weight 3, e gets {e,4} of weight 5.
            auto q = std::make_unique<scc_path>(*p);
            q->sccs.insert(e);
            q->weight += weights[e];
            lists[e].push_back(q.release());
          }
      // e starts a route of its own only when it is accepting and nothing accepting lies beyond
      // it; a non-accepting e with no routed successor keeps an empty list.
      if (!continued && sm.is_accepting_component(e))
        {
          auto q = std::make_unique<scc_path>();
          q->sccs.insert(e);
          q->weight = weights[e];
          lists[e].push_back(q.release());
        }
    }

    // Deletes the lists and their records when it goes, unless they were
    // handed over.
    struct owned_paths
    {
      std::unique_ptr<scc_path_lists> lists;
      ~owned_paths()
      {
        if (!lists)
          return;
        for (auto& l : *lists)
          for (scc_path* p : l)
            delete p;
      }
    };

    std::int32_t
    weight_of(const std::set<unsigned>& sccs,
              const std::vector<std::int32_t>& weights)
    {
      std::int32_t res = 0;
      for (unsigned n : sccs)
        res += weights[n];
      return res;
    }

    // The groups of paths being merged: paths_[i] stands for group i while
    // alive_[i] holds, and dist_[j][k] (k < j) is the distance of groups j
    // and k.
    class path_grouping
    {
    public:
      path_grouping(std::vector<scc_path*>& paths,
                    const std::vector<std::int32_t>& weights)
        : paths_(paths), weights_(weights), alive_(paths.size(), true),
          alive_count_(paths.size()), dist_(paths.size())
      {
        // Only the lower triangle is kept: row j holds the distances to groups 0 to j-1.
        for (std::size_t j = 1; j < paths_.size(); ++j)
          for (std::size_t k = 0; k < j; ++k)
            dist_[j].push_back(path_distance(paths_[j], paths_[k], weights_));
      }

      // Merges the closest pair until at most count groups are left; two
      // groups at least are needed for a merge.
      void
      reduce_to(unsigned count)
      {
        while (alive_count_ > count && alive_count_ >= 2)
          merge_closest();
      }

      bool alive(std::size_t i) const { return alive_[i]; }

    private:
      void
      merge_closest()
      {
        std::int32_t best = std::numeric_limits<std::int32_t>::max();
        std::size_t bj = 0;
        std::size_t bk = 0;
        bool found = false;
        for (std::size_t j = 1; j < paths_.size(); ++j)
          {
            if (!alive_[j])
              continue;
            for (std::size_t k = 0; k < j; ++k)
              if (alive_[k] && (!found || dist_[j][k] < best))
                {
                  found = true;
                  best = dist_[j][k];
                  bj = j;
                  bk = k;
                }
          }
        assert(found);
        auto merged = std::make_unique<scc_path>();
        // The merged group is the union of both sets, weighed again so that shared components
        // count once: {1,2} and {2,3}, with weights 2, 3 and 4, give 9, not 5 + 7.
        merged->sccs = paths_[bj]->sccs;
        merged->sccs.insert(paths_[bk]->sccs.begin(), paths_[bk]->sccs.end());
        merged->weight = weight_of(merged->sccs, weights_);
        // The merged record takes slot bj in the caller's list, which then owns it, and the record
        // it replaces is deleted here; slot bk keeps its record but is dead.
        const std::unique_ptr<scc_path> replaced(
          std::exchange(paths_[bj], merged.release()));
        alive_[bk] = false;
        --alive_count_;
        // Only row bj and column bj changed; distances of dead groups are never read again.
        for (std::size_t i = 0; i < bj; ++i)
          if (alive_[i])
            dist_[bj][i] = path_distance(paths_[bj], paths_[i], weights_);
        for (std::size_t g = bj + 1; g < paths_.size(); ++g)
          if (alive_[g])
            dist_[g][bj] = path_distance(paths_[bj], paths_[g], weights_);
      }

      std::vector<scc_path*>& paths_;
      const std::vector<std::int32_t>& weights_;
      std::vector<bool> alive_;
      std::size_t alive_count_;
      std::vector<std::vector<std::int32_t>> dist_;
    };
  }

  scc_path_lists*
  find_scc_paths(const tgba* aut, const scc_decomposition& sm)
  {
    // Records made from here on are deleted by res unless the release at the end is reached.
    owned_paths res{std::make_unique<scc_path_lists>(sm.component_count())};
    std::vector<std::int32_t> weights = component_weights(sm);
    unsigned i = initial_component(aut, sm);
    using position = scc_decomposition::successor_map::const_iterator;
    // Each entry holds a component and the next successor to try; the entry is pushed back after
    // each successor it descends into.
    std::vector<std::pair<unsigned, position>> stack;
    std::vector<bool> visited(sm.component_count(), false);
    stack.emplace_back(i, sm.successors_of(i).begin());
    visited[i] = true;
    while (!stack.empty())
      {
        auto [e, pos] = stack.back();
        stack.pop_back();
        visited[e] = true;
        const scc_decomposition::successor_map& succ = sm.successors_of(e);
        // The SCC graph is acyclic, so a visited successor has already been finished, never left
        // waiting on the stack.
        while (pos != succ.end() && visited[pos->first])
          ++pos;
        // Reaching the end of the successors means every successor's list is complete, so finalize
        // builds e's routes in post-order; a component without successors gets one only when
        // accepting.
        if (succ.empty())
          {
            if (sm.is_accepting_component(e))
              finalize(e, sm, weights, *res.lists);
          }
        else if (pos == succ.end())
          finalize(e, sm, weights, *res.lists);
        else
          {
            unsigned s = pos->first;
            // The resumed entry goes below the successor, so the successor is finished first.
            stack.emplace_back(e, std::next(pos));
            if (!visited[s])
              stack.emplace_back(s, sm.successors_of(s).begin());
          }
      }
    return res.lists.release();
  }

  std::int32_t
  path_distance(const scc_path* a, const scc_path* b,
                const std::vector<std::int32_t>& weights)
  {
    std::int32_t common = 0;
    auto i = a->sccs.begin();
    auto j = b->sccs.begin();
    // Walks both sorted sets in step, summing the weights of shared components: a = {1,2} (weights
    // 3, 4) and b = {2,5} (weights 4, 2) give 7 + 6 - 2*4 = 5, the weight of {1,5}.
    while (i != a->sccs.end() && j != b->sccs.end())
      {
        if (*i < *j)
          ++i;
        else if (*j < *i)
          ++j;
        else
          {
            common += weights[*i];
            ++i;
            ++j;
          }
      }
    return a->weight + b->weight - 2 * common;
  }

  tgba_explicit_string*
  restrict_to_sccs(const tgba* aut, const scc_decomposition& m,
                   const scc_path* p)
  {
    const std::set<unsigned>& s = p->sccs;
    auto res = std::make_unique<tgba_explicit_string>(aut->get_dict());
    state_ptr init(aut->initial_state());
    const state* cur = init.get();
    std::string cur_text = aut->state_to_string(cur);
    auto it = s.begin();
    while (it != s.end() && !m.is_accepting_component(*it))
      ++it;
    assert(it != s.end());
    // seen owns every state copy reached so far, the initial one included; the queue only points
    // into it.
    released_state_set seen;
    seen.states.insert(init.release());
    std::deque<const state*> queue{cur};
    // Interned up front, so the copy holds the initial state even when none of its transitions is
    // kept.
    res->intern_state(cur_text);
    res->import_acceptance_conditions(aut->negated_acceptance_conditions());
    assert(s.find(m.scc_of_state(cur)) != s.end());
    while (!queue.empty())
      {
        const state* src = queue.front();
        queue.pop_front();
        std::string src_text = aut->state_to_string(src);
        std::unique_ptr<tgba_succ_iterator> si(aut->successors(src));
        for (si->to_first(); !si->done(); si->to_next())
          {
            state_ptr dst(si->destination());
            std::string dst_text = aut->state_to_string(dst.get());
            // Transitions into components outside p are dropped; the source is always kept, since
            // only kept states enter the queue.
            if (s.find(m.scc_of_state(dst.get())) == s.end())
              continue;
            // A state seen before is a copy, given back below.
            if (seen.states.insert(dst.get()).second)
              queue.push_back(dst.release());
            explicit_transition& t = res->append_transition(src_text, dst_text);
            set_copied_condition(res.get(), t, si->transition_condition());
            res->add_acceptance_conditions(t, si->transition_acceptance());
          }
      }
    return res.release();
  }

  std::list<tgba_explicit_string*>
  split_along_scc_paths(const tgba* aut, const scc_decomposition& sm,
                        unsigned count)
  {
    // Every record, including the merged ones written into paths, is deleted when all goes out of
    // scope; only the restricted automata outlive this call.
    owned_paths all{std::unique_ptr<scc_path_lists>(find_scc_paths(aut, sm))};
    std::vector<std::int32_t> weights = component_weights(sm);
    std::vector<scc_path*>& paths = (*all.lists)[initial_component(aut, sm)];
    path_grouping groups(paths, weights);
    groups.reduce_to(count);
    std::list<tgba_explicit_string*> res;
    // Surviving slots keep their original order, which gives the result its route order.
    for (std::size_t i = 0; i < paths.size(); ++i)
      if (groups.alive(i))
        res.push_back(restrict_to_sccs(aut, sm, paths[i]));
    return res;
  }

  unsigned
  greedy_path_cover_size(const std::vector<scc_path*>& paths,
                         const scc_decomposition& sm)
  {
    std::vector<bool> covered(sm.component_count(), false);
    std::vector<bool> chosen(paths.size(), false);
    unsigned count = 0;
    for (;;)
      {
        std::size_t best = 0;
        std::size_t best_index = 0;
        for (std::size_t i = 0; i < paths.size(); ++i)
          {
            if (chosen[i])
              continue;
            std::size_t uncovered = 0;
            for (unsigned n : paths[i]->sccs)
              if (!covered[n])
                ++uncovered;
            // Strict > keeps the earliest path on ties, and best starting at 0 means a path adding
            // nothing is never chosen.
            if (uncovered > best)
              {
                best = uncovered;
                best_index = i;
              }
          }
        // No path adds a component any more. For {1,2,3}, {3,4} and {4}, the choices are {1,2,3}
        // then {3,4}, giving 2; an empty list gives 0.
        if (best == 0)
          return count;
        chosen[best_index] = true;
        for (unsigned n : paths[best_index]->sccs)
          covered[n] = true;
        ++count;
      }
  }
}
