#include "fasttgbaalgos/ec/dijkstra_scc.hh"

#include "fasttgbaalgos/ec/check_options.hh"

#include <algorithm>
#include <cassert>

namespace vesk
{
  dijkstra_scc::dijkstra_scc(instance_automaton_factory* i, std::string option)
    : sequential_ec(i)
  {
    const acc_dict& acc = a_->get_acc();
    cs_ds_choice c = cs_ds_option(option);
    roots_ = stack_of_roots_for(c.compressed, acc);
    if (c.dead)
      deadstore_ = std::make_unique<deadstore>(true);
    empty_ = std::make_unique<markset>(acc);
  }

  dijkstra_scc::~dijkstra_scc()
  {
    empty_.reset();
    roots_.reset();
    deadstore_.reset();
    todo.clear();
    // The roots and the dead store go first, then release_keys() gives back the references H still
    // holds for open states.
    release_keys(H);
  }

  bool
  dijkstra_scc::check()
  {
    enter_state(a_->initial_state());
    explore();
    return counterexample_found_;
  }

  void
  dijkstra_scc::enter_state(const fasttgba_state* s)
  {
    ++state_count_;
    live.push_back(s);
    assert(H.find(s) == H.end());
    H.emplace(s, static_cast<int>(live.size()) - 1);
    max_live_states_ = std::max<std::uint64_t>(max_live_states_, H.size());
    todo.push_back({s, nullptr, static_cast<int>(live.size()) - 1});
    max_dfs_depth_ = std::max<std::uint64_t>(max_dfs_depth_, todo.size());
    roots_->push_root(todo.size() - 1);
    // One per root and per live entry, two per H entry, one per dead state.
    std::int64_t memory = roots_->size() + live.size() + 2 * H.size()
      + (deadstore_ ? deadstore_->size() : 0);
    max_memory_ = std::max(max_memory_, memory);
  }

  int
  dijkstra_scc::state_status(const fasttgba_state* d) const
  {
    return map_status(H, deadstore_.get(), d);
  }

  bool
  dijkstra_scc::merge_on_back_edge(const fasttgba_state* d)
  {
    ++update_count_;
    assert(H.find(d) != H.end());
    unsigned p = H[d];
    unsigned r = roots_->root_of_the_top();
    roots_->pop();
    while (p < static_cast<unsigned>(todo[r].position))
      {
        ++merge_pop_count_;
        r = roots_->root_of_the_top();
        roots_->pop();
      }
    roots_->push_root_marked(r, markset(*empty_), todo.size() - 1);
    return false;
  }

  void
  dijkstra_scc::leave_state()
  {
    todo.back().lasttr.reset();
    unsigned r = roots_->root_of_the_top();
    unsigned root_position = todo[r].position;
    todo.pop_back();
    if (r != todo.size())
      return;
    ++scc_count_;
    roots_->pop();
    if (close_component(live, root_position, H, deadstore_.get()) == 1)
      ++trivial_scc_count_;
  }

  void
  dijkstra_scc::explore()
  {
    run_search(*this, todo, a_, false, 0,
               [this](const fasttgba_state* d) { return state_status(d); },
               transition_count_, counterexample_found_);
  }

  std::string
  dijkstra_scc::statistics_csv() const
  {
    return scc_statistics_csv(roots_->max_size(), max_live_states_,
                              deadstore_ ? deadstore_->size() : 0);
  }
}
