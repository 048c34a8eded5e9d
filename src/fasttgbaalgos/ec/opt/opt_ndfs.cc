#include "fasttgbaalgos/ec/opt/opt_ndfs.hh"

#include "fasttgba/fast_state_ptr.hh"

#include <algorithm>
#include <cassert>
#include <utility>

namespace vesk
{
  opt_ndfs::opt_ndfs(instance_automaton_factory* i, std::string option,
                     bool swarming, int seed)
    : sequential_ec(i, &instance_automaton::strong_part), swarming_(swarming),
      seed_(seed)
  {
    assert(!option.compare("-cs") || !option.compare("+cs")
           || !option.compare(""));
    assert(a_->number_of_acceptance_marks() <= 1);
  }

  opt_ndfs::~opt_ndfs()
  {
    todo.clear();
    release_keys(H);
  }

  bool
  opt_ndfs::check()
  {
    enter_state(a_->initial_state());
    explore();
    return counterexample_found_;
  }

  void
  opt_ndfs::enter_initial_state()
  {
    enter_state(a_->initial_state());
  }

  bool
  opt_ndfs::accepting(const fasttgba_succ_iterator& it)
  {
    return it.acceptance_marks().all();
  }

  void
  opt_ndfs::enter_state(const fasttgba_state* s)
  {
    fast_state_ptr held(s);
    auto [i, inserted] = H.emplace(s, cyan);
    // H owns a new state; an equal state coloured already keeps its own
    // copy, and s is given back.
    if (inserted)
      held.release();
    todo.push_back({i->first, nullptr, true});
    ++state_count_;
    ++dfs_depth_;
    max_dfs_depth_ = std::max<std::uint64_t>(max_dfs_depth_, dfs_depth_);
  }

  int
  opt_ndfs::state_status(const fasttgba_state* state)
  {
    assert(state);
    auto i = H.find(state);
    if (i == H.end())
      return UNKNOWN;
    return i->second == red ? DEAD : LIVE;
  }

  bool
  opt_ndfs::merge_on_back_edge(const fasttgba_state* d)
  {
    ++update_count_;
    if (!accepting(*todo.back().lasttr))
      {
        todo.back().allred = false;
        return false;
      }
    auto i = H.find(d);
    if (i->second == cyan)
      return true;
    nested_dfs(i->first);
    H[d] = red;
    return counterexample_found_;
  }

  void
  opt_ndfs::leave_state()
  {
    --dfs_depth_;
    entry e = std::move(todo.back());
    todo.pop_back();
    if (e.allred)
      H[e.state] = red;
    else if (!todo.empty() && accepting(*todo.back().lasttr))
      {
        H[e.state] = blue;
        nested_dfs(e.state);
        H[e.state] = red;
      }
    else
      {
        H[e.state] = blue;
        if (!todo.empty())
          todo.back().allred = false;
      }
  }

  void
  opt_ndfs::nested_dfs(const fasttgba_state* s)
  {
    using pending = std::pair<const fasttgba_state*,
                              std::unique_ptr<fasttgba_succ_iterator>>;
    std::vector<pending> nested_todo;
    nested_todo.emplace_back(s, a_->successors(s));
    nested_todo.back().second->to_first();
    while (!nested_todo.empty())
      {
        if (nested_todo.back().second->done())
          {
            nested_todo.pop_back();
            continue;
          }
        assert(nested_todo.back().second);
        fast_state_ptr t(nested_todo.back().second->destination());
        nested_todo.back().second->to_next();
        auto [i, inserted] = H.emplace(t.get(), red);
        // H owns a new state; an equal state coloured already keeps its
        // own copy, and t is given back.
        if (inserted)
          t.release();
        if (!inserted && i->second == cyan)
          {
            counterexample_found_ = true;
            return;
          }
        if (!inserted && i->second == red)
          continue;
        i->second = red;
        nested_todo.emplace_back(i->first, a_->successors(i->first));
        nested_todo.back().second->to_first();
      }
  }

  void
  opt_ndfs::explore()
  {
    run_search(*this, todo, a_, swarming_, seed_,
               [this](const fasttgba_state* d) { return state_status(d); },
               transition_count_, counterexample_found_);
  }

  std::string
  opt_ndfs::statistics_csv() const
  {
    return csv_line(max_dfs_depth_, 0);
  }
}
