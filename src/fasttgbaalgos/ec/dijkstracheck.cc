/*
 * Turns the SCC decomposition into an emptiness check by gathering acceptance marks at each merge.
 * The merged root's marks unite the marks of the popped roots, the marks of the back edge and the
 * marks of each tree edge leading into a popped root.
 */
#include "fasttgbaalgos/ec/dijkstracheck.hh"

#include <algorithm>
#include <cassert>

namespace vesk
{
  dijkstracheck::dijkstracheck(instance_automaton_factory* i,
                               std::string option)
    : dijkstra_scc(i, option)
  {
  }

  void
  dijkstracheck::enter_state(const fasttgba_state* s)
  {
    ++state_count_;
    live.push_back(s);
    H[s] = static_cast<int>(live.size()) - 1;
    max_live_states_ = std::max<std::uint64_t>(max_live_states_, H.size());
    todo.push_back({s, nullptr, static_cast<int>(live.size()) - 1});
    max_dfs_depth_ = std::max<std::uint64_t>(max_dfs_depth_, todo.size());
    roots_->push_root(todo.size() - 1);
    // The root stack counts twice here: each root also carries marks.
    std::int64_t memory = live.size() + 2 * (roots_->size() + H.size())
      + (deadstore_ ? deadstore_->size() : 0);
    max_memory_ = std::max(max_memory_, memory);
  }

  bool
  dijkstracheck::merge_on_back_edge(const fasttgba_state* d)
  {
    ++update_count_;
    unsigned p = H[d];
    unsigned r = roots_->root_of_the_top();
    markset acc = roots_->top_acceptance();
    acc |= todo.back().lasttr->acceptance_marks();
    roots_->pop();
    while (p < static_cast<unsigned>(todo[r].position))
      {
        ++merge_pop_count_;
        acc |= todo[r - 1].lasttr->acceptance_marks();
        acc |= roots_->top_acceptance();
        r = roots_->root_of_the_top();
        roots_->pop();
      }
    roots_->push_root_marked(r, acc, todo.size() - 1);
    // The merged component carries every mark exactly when acc.all() holds.
    return acc.all();
  }
}
