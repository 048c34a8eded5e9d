#include "fasttgbaalgos/ec/tarjan_scc.hh"

#include "fasttgbaalgos/ec/check_options.hh"

#include <algorithm>
#include <cassert>

namespace vesk
{
  tarjan_scc::tarjan_scc(instance_automaton_factory* i, std::string option)
    : sequential_ec(i), deadstore_(dead_store_option(option))
  {
  }

  tarjan_scc::~tarjan_scc()
  {
    todo.clear();
    release_keys(H);
  }

  bool
  tarjan_scc::check()
  {
    enter_state(a_->initial_state());
    explore();
    return counterexample_found_;
  }

  void
  tarjan_scc::enter_state(const fasttgba_state* s)
  {
    int p = static_cast<int>(live.size());
    live.push_back(s);
    H.emplace(s, p);
    dstack_.push_back(p);
    todo.push_back({s, nullptr, static_cast<int>(live.size()) - 1});
    ++state_count_;
    ++dfs_depth_;
    max_dfs_depth_ = std::max<std::uint64_t>(max_dfs_depth_, dfs_depth_);
    max_live_states_ = std::max<std::uint64_t>(max_live_states_, H.size());
    std::int64_t memory = live.size() + dstack_.size() + 2 * H.size()
      + (deadstore_ ? deadstore_->size() : 0);
    max_memory_ = std::max(max_memory_, memory);
  }

  int
  tarjan_scc::state_status(const fasttgba_state* d) const
  {
    return map_status(H, deadstore_.get(), d);
  }

  bool
  tarjan_scc::merge_on_back_edge(const fasttgba_state* d)
  {
    ++update_count_;
    int h = H[d];
    if (h < dstack_.back())
      dstack_.back() = h;
    return false;
  }

  void
  tarjan_scc::leave_state()
  {
    --dfs_depth_;
    int ll = dstack_.back();
    dstack_.pop_back();
    int position = todo.back().position;
    todo.pop_back();
    assert(dstack_.size() == todo.size());
    // A lowlink only decreases from the state's position, so a mismatch means a smaller value. The
    // bottom entry, at position 0, never has one, so dstack_.back() is then the parent's lowlink.
    if (ll != position)
      {
        if (ll < dstack_.back())
          dstack_.back() = ll;
        return;
      }
    ++scc_count_;
    // A return of 1 from close_component() is counted as a trivial component.
    if (close_component(live, ll, H, deadstore_.get()) == 1)
      ++trivial_scc_count_;
  }

  void
  tarjan_scc::explore()
  {
    run_search(*this, todo, a_, false, 0,
               [this](const fasttgba_state* d) { return state_status(d); },
               transition_count_, counterexample_found_);
  }

  std::string
  tarjan_scc::statistics_csv() const
  {
    return scc_statistics_csv(0, max_live_states_,
                              deadstore_ ? deadstore_->size() : 0);
  }
}
