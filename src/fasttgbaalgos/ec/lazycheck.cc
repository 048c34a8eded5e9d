#include "fasttgbaalgos/ec/lazycheck.hh"

#include "fasttgbaalgos/ec/check_options.hh"

#include <algorithm>
#include <cassert>

namespace vesk
{
  lazycheck::lazycheck(instance_automaton_factory* i, std::string option)
    : sequential_ec(i), deadstore_(dead_store_option(option)),
      empty_(std::make_unique<markset>(a_->get_acc()))
  {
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
    // A null pointer means no marks yet, so empty_ answers for the entry.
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
    return map_status(H, deadstore_.get(), d);
  }

  bool
  lazycheck::merge_on_back_edge(const fasttgba_state* d)
  {
    ++update_count_;
    low_link& top = dstack_.back();
    top.low = std::min(top.low, H[d]);
    markset m = todo.back().lasttr->acceptance_marks();
    // Empty edge marks allocate nothing; the top entry gets its own set only when marks first
    // arrive.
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
    // A low-link equal to its own live number makes the child a root: its component closes, and
    // nothing passes up.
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
    // With no marks on either side, the parent's pointer stays null.
    if (u.none())
      return;
    // A child that owns a set hands it over instead of copying it. u was copied before the move,
    // so uniting u still adds the tree edge's marks.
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
    run_search(*this, todo, a_, false, 0,
               [this](const fasttgba_state* d) { return state_status(d); },
               transition_count_, counterexample_found_);
  }

  std::string
  lazycheck::statistics_csv() const
  {
    return scc_statistics_csv(0, max_live_states_,
                              deadstore_ ? deadstore_->size() : 0);
  }
}
