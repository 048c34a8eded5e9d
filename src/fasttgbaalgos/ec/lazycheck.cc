#include "fasttgbaalgos/ec/lazycheck.hh"

#include <algorithm>
#include <cassert>

namespace vesk
{
  lazycheck::lazycheck(instance_automaton_factory* i, std::string option)
    : instance_(i->make_instance())
  {
    a_ = instance_->whole_automaton();
    empty_ = std::make_unique<markset>(a_->get_acc());
    if (!option.compare("-ds"))
      return;
    assert(!option.compare("+ds") || !option.compare(""));
    deadstore_ = std::make_unique<deadstore>();
  }

  lazycheck::~lazycheck()
  {
    todo.clear();
    release_keys(H);
  }

  bool
  lazycheck::check()
  {
    enter_initial_state();
    explore();
    return counterexample_found_;
  }

  void
  lazycheck::enter_initial_state()
  {
    enter_state(a_->initial_state());
  }

  const markset&
  lazycheck::marks_of(const low_link& e) const
  {
    return e.marks ? *e.marks : *empty_;
  }

  void
  lazycheck::enter_state(const fasttgba_state* s)
  {
    int n = static_cast<int>(live.size());
    live.push_back(s);
    H.emplace(s, n);
    dstack_.push_back({n, nullptr});
    todo.push_back({s, nullptr, n});
    ++dfs_depth_;
    ++state_count_;
    max_dfs_depth_ = std::max<std::uint64_t>(max_dfs_depth_, dfs_depth_);
    max_live_states_ = std::max<std::uint64_t>(max_live_states_, H.size());
    std::int64_t memory = (deadstore_ ? deadstore_->size() : 0)
      + 2 * (H.size() + dstack_.size()) + live.size();
    max_memory_ = std::max(max_memory_, memory);
  }

  int
  lazycheck::state_status(const fasttgba_state* d) const
  {
    auto i = H.find(d);
    if (i != H.end())
      return !deadstore_ && i->second == -1 ? DEAD : LIVE;
    return deadstore_ && deadstore_->contains(d) ? DEAD : UNKNOWN;
  }

  bool
  lazycheck::merge_on_back_edge(const fasttgba_state* d)
  {
    ++update_count_;
    low_link& top = dstack_.back();
    top.low = std::min(top.low, H[d]);
    markset m = todo.back().lasttr->acceptance_marks();
    if (!m.none())
      {
        if (!top.marks)
          top.marks = std::make_unique<markset>(a_->get_acc());
        *top.marks |= m;
      }
    return marks_of(top).all();
  }

  void
  lazycheck::leave_state()
  {
    --dfs_depth_;
    low_link child = std::move(dstack_.back());
    dstack_.pop_back();
    int position = todo.back().position;
    todo.pop_back();
    assert(dstack_.size() == todo.size());
    if (child.low == position)
      {
        ++scc_count_;
        if (close_component(live, position, H, deadstore_.get()) == 1)
          ++trivial_scc_count_;
        return;
      }
    low_link& parent = dstack_.back();
    parent.low = std::min(parent.low, child.low);
    markset u = marks_of(child);
    u |= todo.back().lasttr->acceptance_marks();
    if (u.none())
      return;
    if (!parent.marks)
      parent.marks = child.marks
        ? std::move(child.marks)
        : std::make_unique<markset>(a_->get_acc());
    *parent.marks |= u;
    if (parent.marks->all())
      counterexample_found_ = true;
  }

  void
  lazycheck::explore()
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
  lazycheck::statistics_csv() const
  {
    return csv_line(max_dfs_depth_, 0, max_live_states_,
                    deadstore_ ? deadstore_->size() : 0, update_count_, 0,
                    scc_count_, transition_count_, state_count_, max_memory_,
                    trivial_scc_count_);
  }
}
