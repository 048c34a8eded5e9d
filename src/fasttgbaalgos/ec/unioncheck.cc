#include "fasttgbaalgos/ec/unioncheck.hh"

#include "fasttgbaalgos/ec/check_options.hh"

#include <algorithm>
#include <cassert>

namespace vesk
{
  unioncheck::unioncheck(instance_automaton_factory* i, std::string option)
    : sequential_ec(i)
  {
    acc_dict& acc = a_->get_acc();
    uf = std::make_unique<setOfDisjointSetsIPC_LRPC_MS_Dead>(acc);
    roots_ = generic_stack_option(option, acc);
  }

  unioncheck::~unioncheck()
  {
    todo.clear();
    roots_.reset();
    uf.reset();
  }

  bool
  unioncheck::check()
  {
    enter_initial_state();
    explore();
    return counterexample_found_;
  }

  void
  unioncheck::enter_initial_state()
  {
    enter_state(a_->initial_state());
  }

  int
  unioncheck::enter_state(const fasttgba_state* s)
  {
    ++state_count_;
    int k;
    uf->add(s, &k);
    roots_->push(static_cast<int>(todo.size()));
    todo.push_back({s, nullptr, k});
    max_dfs_depth_ = std::max<std::uint64_t>(max_dfs_depth_, todo.size());
    std::int64_t memory = memory_factor_ * std::int64_t(uf->id_count())
      + 2 * roots_->size() + uf->extra_statistic_2();
    max_memory_ = std::max(max_memory_, memory);
    return static_cast<int>(memory);
  }

  void
  unioncheck::leave_state()
  {
    const fasttgba_state* s = todo.back().state;
    todo.pop_back();
    int n = static_cast<int>(todo.size());
    if (roots_->top(n).first != n)
      return;
    ++scc_count_;
    uf->make_dead(s);
    roots_->pop(n);
  }

  bool
  unioncheck::merge_on_back_edge(const fasttgba_state* d)
  {
    ++update_count_;
    int top = static_cast<int>(todo.size()) - 1;
    int d_id = uf->classified_live_id(d);
    // Most back edges stay inside the top component: its root takes the
    // marks in place.
    if (uf->in_same_live_set(d_id, todo[roots_->top_value(top)].position))
      {
        roots_->unite_top(top, todo.back().lasttr->acceptance_marks());
        return roots_->top_marks(top).all();
      }
    auto [r, acc] = roots_->pop(top);
    acc |= todo.back().lasttr->acceptance_marks();
    assert(todo[r].state);
    while (!uf->in_same_live_set(d_id, todo[r].position))
      {
        ++merge_pop_count_;
        uf->unite_live(d_id, todo[r].position);
        assert(todo[r].lasttr);
        auto [r2, m2] = roots_->pop(r - 1);
        acc |= m2;
        acc |= todo[r - 1].lasttr->acceptance_marks();
        r = r2;
      }
    roots_->push_marked(r, acc);
    return acc.all();
  }

  void
  unioncheck::explore()
  {
    // The top's identifier is at hand: no lookup of the state.
    run_union_search(
      *this, todo, a_, *uf, transition_count_, counterexample_found_,
      [this] {
        assert(uf->holds_live(todo.back().position, todo.back().state));
      },
      [this](entry& e) { e.state = uf->pack_live(e.position); });
  }

  std::string
  unioncheck::statistics_csv() const
  {
    return scc_statistics_csv(roots_->max_size(), uf->state_count(),
                              uf->extra_statistic_1());
  }

  tarjanunioncheck::tarjanunioncheck(instance_automaton_factory* i,
                                     std::string option)
    : unioncheck(i, option)
  {
  }

  // Unlike the base class, the root stack receives the union-find identifier k as the new entry's
  // low-link, one entry per state.
  int
  tarjanunioncheck::enter_state(const fasttgba_state* s)
  {
    ++state_count_;
    int k;
    uf->add(s, &k);
    todo.push_back({s, nullptr, k});
    max_dfs_depth_ = std::max<std::uint64_t>(max_dfs_depth_, todo.size());
    roots_->push(k);
    std::int64_t memory = uf->extra_statistic_2()
      + memory_factor_ * std::int64_t(uf->id_count()) + 2 * roots_->size();
    max_memory_ = std::max(max_memory_, memory);
    return static_cast<int>(memory);
  }

  bool
  tarjanunioncheck::merge_on_back_edge(const fasttgba_state* d)
  {
    // The top state joins d's set. Its low-link drops to d's identifier when that is smaller, and
    // it takes the edge's marks.
    ++update_count_;
    int d_id = uf->classified_live_id(d);
    uf->unite_live(d_id, todo.back().position);
    auto [low, m] = roots_->pop(todo.back().position);
    m |= todo.back().lasttr->acceptance_marks();
    roots_->push_marked(std::min(low, d_id), m);
    return m.all();
  }

  void
  tarjanunioncheck::leave_state()
  {
    const fasttgba_state* s = todo.back().state;
    int k = todo.back().position;
    todo.pop_back();
    auto [low, m] = roots_->pop(k);
    // A state whose low-link is still its own identifier roots a component, so the whole component
    // turns dead. Otherwise its low-link, its marks and the marks of the tree edge from its parent
    // flow into the parent's entry. A merged entry with every mark records the counterexample
    // here, since no back edge reports it.
    if (low == k)
      {
        ++scc_count_;
        uf->make_dead(s);
        return;
      }
    uf->unite_live(k, todo.back().position);
    auto [pl, pm] = roots_->pop(todo.back().position);
    pm |= m;
    pm |= todo.back().lasttr->acceptance_marks();
    roots_->push_marked(std::min(pl, low), pm);
    if (pm.all())
      counterexample_found_ = true;
  }
}
