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
    for (auto& e : H)
      release_key(e.first);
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
    // States are entered only when H has none equal; a packed key is
    // never a state to expand.
    assert(!is_packed_key(i->first));
    todo.push_back({i->first, nullptr, true, H.tag_of(i->first)});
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
    return colour_of(i->second) == red ? DEAD : LIVE;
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
    if (colour_of(i->second) == cyan)
      return true;
    // d, not H's key, which may be packed.
    nested_dfs(d);
    paint(H[d], red);
    return counterexample_found_;
  }

  void
  opt_ndfs::leave_state()
  {
    --dfs_depth_;
    entry e = std::move(todo.back());
    todo.pop_back();
    if (e.allred)
      paint(colour_value(e), red);
    else if (!todo.empty() && accepting(*todo.back().lasttr))
      {
        paint(colour_value(e), blue);
        // Entered by this accepting transition: kept whole.
        assert(!is_packed_key(e.state));
        nested_dfs(e.state);
        paint(colour_value(e), red);
      }
    else
      {
        paint(colour_value(e), blue);
        if (!todo.empty())
          todo.back().allred = false;
      }
    e.lasttr.reset();
    pack(e);
  }

  int&
  opt_ndfs::colour_value(const entry& e)
  {
    auto i = H.find_key(e.tag, e.state);
    assert(i != H.end());
    return i->second;
  }

  void
  opt_ndfs::pack(entry& e)
  {
    e.state = pack_in_map(H, e.tag, e.state);
  }

  void
  opt_ndfs::expanded(entry& e)
  {
    std::size_t n = todo.size();
    if (n < 2 || !accepting(*todo[n - 2].lasttr))
      pack(e);
  }

  void
  opt_ndfs::nested_dfs(const fasttgba_state* s)
  {
    // A state met again is expanded from the copy in hand, kept while
    // its iterator lives: H's key may be packed.
    struct pending
    {
      fast_state_ptr held;
      std::unique_ptr<fasttgba_succ_iterator> second;
    };
    std::vector<pending> nested_todo;
    nested_todo.push_back({nullptr, std::unique_ptr<fasttgba_succ_iterator>(
                                      a_->successors(s))});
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
        const fasttgba_state* d = t.get();
        auto [i, inserted] = H.emplace(d, red);
        // H owns a new state; an equal state coloured already keeps its
        // own copy, and t is given back once its successors are visited.
        if (inserted)
          t.release();
        if (!inserted && colour_of(i->second) == cyan)
          {
            counterexample_found_ = true;
            return;
          }
        if (!inserted && colour_of(i->second) == red)
          continue;
        paint(i->second, red);
        nested_todo.push_back(
          {std::move(t),
           std::unique_ptr<fasttgba_succ_iterator>(a_->successors(d))});
        nested_todo.back().second->to_first();
      }
  }

  void
  opt_ndfs::explore()
  {
    run_search(
      *this, todo, a_, swarming_, seed_,
      [this](const fasttgba_state* d) { return state_status(d); },
      transition_count_, counterexample_found_, never_stopped{}, no_step{},
      [this](entry& e) { expanded(e); });
  }

  std::string
  opt_ndfs::statistics_csv() const
  {
    return csv_line(max_dfs_depth_, 0);
  }
}
