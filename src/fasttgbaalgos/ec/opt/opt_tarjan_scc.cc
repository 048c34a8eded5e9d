/*
 * Numbers each entered state by its order of entry into H and pushes that number on dstack_ as its
 * first low-link. Back edges lower the top entry, and a state that leaves hands its low-link to
 * its parent. A state whose popped low-link still equals its own number roots a component, which
 * close_root() retires into the dead store; every other state joins live. The emptiness check runs
 * the same steps, adds acceptance marks to each update, and reports a counterexample once one
 * entry holds every mark.
 */
#include "fasttgbaalgos/ec/opt/opt_tarjan_scc.hh"

#include "fasttgbaalgos/ec/check_options.hh"

#include <algorithm>
#include <cassert>

namespace vesk
{
  opt_tarjan_scc::opt_tarjan_scc(instance_automaton_factory* i,
                                 std::string option, bool swarming, int seed)
    : sequential_ec(i), swarming_(swarming), seed_(seed)
  {
    deadstore_ = std::make_unique<deadstore>(true);
    assert(!option.compare("-cs") || !option.compare("+cs")
           || !option.compare(""));
    dstack_ = generic_stack_option(option, a_->get_acc());
  }

  opt_tarjan_scc::~opt_tarjan_scc()
  {
    dstack_.reset();
    deadstore_.reset();
    todo.clear();
    release_keys(H);
  }

  bool
  opt_tarjan_scc::check()
  {
    enter_state(a_->initial_state());
    explore();
    return counterexample_found_;
  }

  void
  opt_tarjan_scc::enter_initial_state()
  {
    enter_state(a_->initial_state());
  }

  void
  opt_tarjan_scc::enter_state(const fasttgba_state* s)
  {
    int n = static_cast<int>(H.size());
    [[maybe_unused]] bool inserted = H.emplace(s, n).second;
    assert(inserted);
    dstack_->push(n);
    todo.push_back({s, nullptr, static_cast<int>(H.size()) - 1});
    ++dfs_depth_;
    ++state_count_;
    max_dfs_depth_ = std::max<std::uint64_t>(max_dfs_depth_, dfs_depth_);
    max_live_states_ = std::max<std::uint64_t>(max_live_states_, H.size());
    // A count of stored words in which each H entry counts twice and every other size counts once.
    std::int64_t memory =
      dstack_->size() + live.size() + 2 * H.size() + deadstore_->size();
    max_memory_ = std::max(max_memory_, memory);
  }

  int
  opt_tarjan_scc::state_status(const fasttgba_state* d)
  {
    return live_lookup_.status(H, *deadstore_, d);
  }

  bool
  opt_tarjan_scc::merge_on_back_edge(const fasttgba_state* d)
  {
    lower_low_link(d, false);
    return false;
  }

  bool
  opt_tarjan_scc::lower_low_link(const fasttgba_state* d, bool with_marks)
  {
    ++update_count_;
    int position = todo.back().position;
    // Passing d's number as at_most lowers the top low-link only when d is older: a top entry at
    // position 5 with low-link 5 and a back edge to state 2 ends with low-link 2.
    int index = live_lookup_.index_of(H, d);
    // The top entry takes the lower low-link and the marks in place.
    if (with_marks)
      {
        markset marks = todo.back().lasttr->acceptance_marks();
        dstack_->update_top(position, &marks, index);
      }
    else
      dstack_->update_top(position, nullptr, index);
    return dstack_->top_marks(position).all();
  }

  void
  opt_tarjan_scc::leave_state()
  {
    leave_top(false);
  }

  bool
  opt_tarjan_scc::leave_top(bool with_marks)
  {
    --dfs_depth_;
    // A low-link still equal to the position means no edge reached an older open state, so the
    // popped state is a root; an untouched run entry of the compressed stack reads as its own
    // position.
    auto [ll, m] = dstack_->pop(todo.back().position);
    const fasttgba_state* s = todo.back().state;
    int k = todo.back().position;
    todo.pop_back();
    if (ll == k)
      {
        ++scc_count_;
        if (close_root(s, k))
          ++trivial_scc_count_;
        return false;
      }
    // The parent's entry is replaced by one holding the lower low-link and, with_marks, the union
    // of marks, the edge's included; push_marked gives it an entry of its own even when it sat in
    // a run.
    auto [pl, pm] = dstack_->pop(todo.back().position);
    if (with_marks)
      {
        pm |= m;
        pm |= todo.back().lasttr->acceptance_marks();
      }
    dstack_->push_marked(std::min<unsigned>(ll, pl), pm);
    live.push_back(s);
    return with_marks && pm.all();
  }

  bool
  opt_tarjan_scc::close_root(const fasttgba_state* s, int k)
  {
    return close_numbered_component(s, k, live, H, *deadstore_);
  }

  void
  opt_tarjan_scc::explore()
  {
    run_search(
      *this, todo, a_, swarming_, seed_,
      [this](const fasttgba_state* d) { return state_status(d); },
      transition_count_, counterexample_found_, never_stopped{}, no_step{},
      [this](dfs_entry& e) { pack_expanded(H, e); });
  }

  std::string
  opt_tarjan_scc::statistics_csv() const
  {
    return scc_statistics_csv(dstack_->max_size(), max_live_states_,
                              deadstore_->size());
  }

  opt_tarjan_ec::opt_tarjan_ec(instance_automaton_factory* i,
                               std::string option, bool swarming, int seed)
    : opt_tarjan_scc(i, option, swarming, seed)
  {
  }

  bool
  opt_tarjan_ec::merge_on_back_edge(const fasttgba_state* d)
  {
    return lower_low_link(d, true);
  }

  void
  opt_tarjan_ec::leave_state()
  {
    // The popped state's marks and those of the tree edge to it count towards the parent's full
    // set.
    if (leave_top(true))
      counterexample_found_ = true;
  }
}
