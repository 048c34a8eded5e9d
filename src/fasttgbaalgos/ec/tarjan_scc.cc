#include "fasttgbaalgos/ec/tarjan_scc.hh"

#include <algorithm>
#include <cassert>

namespace vesk
{
  tarjan_scc::tarjan_scc(instance_automaton_factory* i, std::string option)
    : instance_(i->make_instance())
  {
    a_ = instance_->whole_automaton();
    if (!option.compare("-ds"))
      return;
    assert(!option.compare("+ds") || !option.compare(""));
    deadstore_ = std::make_unique<deadstore>();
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
    auto i = H.find(d);
    if (i != H.end())
      return !deadstore_ && i->second == -1 ? DEAD : LIVE;
    return deadstore_ && deadstore_->contains(d) ? DEAD : UNKNOWN;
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
    if (ll != position)
      {
        if (ll < dstack_.back())
          dstack_.back() = ll;
        return;
      }
    ++scc_count_;
    if (close_component(live, ll, H, deadstore_.get()) == 1)
      ++trivial_scc_count_;
  }

  void
  tarjan_scc::explore()
  {
    depth_first_loop(
      todo, [this](const fasttgba_state* s) { return a_->successors(s); },
      [this] {
        leave_state();
        return counterexample_found_;
      },
      [this](const fasttgba_state* d) {
        ++transition_count_;
        return follow_successor(*this, d, state_status(d),
                                counterexample_found_);
      });
  }

  std::string
  tarjan_scc::statistics_csv() const
  {
    return csv_line(max_dfs_depth_, 0, max_live_states_,
                    deadstore_ ? deadstore_->size() : 0, update_count_, 0,
                    scc_count_, transition_count_, state_count_, max_memory_,
                    trivial_scc_count_);
  }
}
