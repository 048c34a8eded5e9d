#include "fasttgbaalgos/ec/opt/opt_dijkstra_scc.hh"

#include "fasttgbaalgos/ec/check_options.hh"

#include <algorithm>
#include <cassert>
#include <limits>

namespace vesk
{
  opt_dijkstra_scc::opt_dijkstra_scc(instance_automaton_factory* i,
                                     std::string option, bool swarming,
                                     int seed)
    : sequential_ec(i), swarming_(swarming), seed_(seed)
  {
    deadstore_ = std::make_unique<deadstore>(true);
    const acc_dict& acc = a_->get_acc();
    roots_ = generic_stack_option(option, acc);
    empty_ = std::make_unique<markset>(acc);
  }

  opt_dijkstra_scc::~opt_dijkstra_scc()
  {
    empty_.reset();
    roots_.reset();
    deadstore_.reset();
    todo.clear();
    release_keys(H);
  }

  bool
  opt_dijkstra_scc::check()
  {
    enter_initial_state();
    explore();
    return counterexample_found_;
  }

  void
  opt_dijkstra_scc::enter_initial_state()
  {
    enter_state(a_->initial_state());
  }

  void
  opt_dijkstra_scc::enter_state(const fasttgba_state* s)
  {
    ++state_count_;
    [[maybe_unused]] bool inserted =
      H.emplace(s, static_cast<int>(H.size())).second;
    assert(inserted);
    max_live_states_ = std::max<std::uint64_t>(max_live_states_, H.size());
    roots_->push(static_cast<int>(todo.size()));
    todo.push_back({s, nullptr, static_cast<int>(H.size()) - 1});
    max_dfs_depth_ = std::max<std::uint64_t>(max_dfs_depth_, todo.size());
    std::int64_t memory =
      roots_->size() + live.size() + 2 * H.size() + deadstore_->size();
    max_memory_ = std::max(max_memory_, memory);
  }

  int
  opt_dijkstra_scc::state_status(const fasttgba_state* d)
  {
    return live_lookup_.status(H, *deadstore_, d);
  }

  bool
  opt_dijkstra_scc::merge(const fasttgba_state* d, bool with_marks)
  {
    ++update_count_;
    unsigned p = live_lookup_.index_of(H, d);
    int top = static_cast<int>(todo.size()) - 1;
    // Most back edges stay inside the top component: its root takes the
    // marks in place.
    if (p >= static_cast<unsigned>(todo[roots_->top_value(top)].position))
      {
        if (with_marks)
          roots_->unite_top(top, todo.back().lasttr->acceptance_marks());
        else
          roots_->update_top(top, nullptr, std::numeric_limits<int>::max());
        return roots_->top_marks(top).all();
      }
    // The back edge leaves the top component: its root r is popped with its marks m, and the
    // edge's marks join m.
    auto [r, m] = roots_->pop(top);
    if (with_marks)
      m |= todo.back().lasttr->acceptance_marks();
    assert(todo[r].state);
    // The top root is absorbed as well when the back edge leaves its
    // component: a worker that passes the unions on must unite it too, or
    // its state outlives the component's death in the shared union-find.
    root_merged(d, todo[r].state, m);
    while (p < static_cast<unsigned>(todo[r].position))
      {
        ++merge_pop_count_;
        assert(todo[r].lasttr);
        auto [r2, m2] = roots_->pop(r - 1);
        if (with_marks)
          {
            m |= m2;
            m |= todo[r - 1].lasttr->acceptance_marks();
          }
        root_merged(d, todo[r2].state, m);
        r = r2;
      }
    roots_->push_marked(r, m);
    return m.all();
  }

  bool
  opt_dijkstra_scc::merge_on_back_edge(const fasttgba_state* d)
  {
    // The result is dropped because, without marks, the decomposition never reports a cycle.
    merge(d, false);
    return false;
  }

  void
  opt_dijkstra_scc::leave_state()
  {
    const fasttgba_state* s = todo.back().state;
    int k = todo.back().position;
    todo.pop_back();
    int t = static_cast<int>(todo.size());
    if (roots_->top(t).first != t)
      {
        live.push_back(s);
        return;
      }
    ++scc_count_;
    roots_->pop(t);
    if (close_root(s, k))
      ++trivial_scc_count_;
  }

  bool
  opt_dijkstra_scc::close_root(const fasttgba_state* s, int k)
  {
    return close_numbered_component(s, k, live, H, *deadstore_);
  }

  void
  opt_dijkstra_scc::explore()
  {
    run_search(
      *this, todo, a_, swarming_, seed_,
      [this](const fasttgba_state* d) { return state_status(d); },
      transition_count_, counterexample_found_, never_stopped{}, no_step{},
      [this](dfs_entry& e) { pack_expanded(H, e); });
  }

  std::string
  opt_dijkstra_scc::statistics_csv() const
  {
    return scc_statistics_csv(roots_->max_size(), max_live_states_,
                              deadstore_->size());
  }

  opt_dijkstra_ec::opt_dijkstra_ec(instance_automaton_factory* i,
                                   std::string option, bool swarming,
                                   int seed)
    : opt_dijkstra_scc(i, option, swarming, seed)
  {
  }

  bool
  opt_dijkstra_ec::merge_on_back_edge(const fasttgba_state* d)
  {
    // With marks gathered, the return value reports whether the merged component carries every
    // mark.
    return merge(d, true);
  }
}
