#include "fasttgbaalgos/ec/union_scc.hh"

#include <algorithm>
#include <cassert>

namespace vesk
{
  union_scc::union_scc(instance_automaton_factory* i, std::string option)
    : instance_(i->make_instance())
  {
    a_ = instance_->whole_automaton();
    acc_dict& acc = a_->get_acc();
    bool compressed = true;
    bool dead = true;
    if (!option.compare("-cs-ds"))
      compressed = dead = false;
    else if (!option.compare("-cs+ds"))
      compressed = false;
    else if (!option.compare("+cs-ds"))
      dead = false;
    else
      assert(!option.compare("+cs+ds") || !option.compare(""));
    if (dead)
      uf = std::make_unique<setOfDisjointSetsIPC_LRPC_MS_Dead>(acc);
    else
      uf = std::make_unique<setOfDisjointSetsIPC_LRPC_MS>(acc);
    memory_factor_ = dead ? 4 : 3;
    if (compressed)
      roots_ = std::make_unique<compressed_stack_of_roots>(acc);
    else
      roots_ = std::make_unique<stack_of_roots>(acc);
    empty_ = std::make_unique<markset>(acc);
  }

  union_scc::~union_scc()
  {
    todo.clear();
    roots_.reset();
    uf.reset();
  }

  bool
  union_scc::check()
  {
    enter_state(a_->initial_state());
    explore();
    return counterexample_found_;
  }

  int
  union_scc::enter_state(const fasttgba_state* s)
  {
    ++state_count_;
    int k;
    uf->add(s, &k);
    todo.push_back({s, nullptr});
    max_dfs_depth_ = std::max<std::uint64_t>(max_dfs_depth_, todo.size());
    roots_->push_root(todo.size() - 1);
    std::int64_t memory = roots_->size() + uf->extra_statistic_2()
      + memory_factor_ * static_cast<std::int64_t>(uf->id_count());
    max_memory_ = std::max(max_memory_, memory);
    return static_cast<int>(memory);
  }

  void
  union_scc::leave_state()
  {
    const fasttgba_state* s = todo.back().state;
    todo.pop_back();
    if (roots_->root_of_the_top() != todo.size())
      return;
    ++scc_count_;
    uf->make_dead(s);
    roots_->pop();
  }

  bool
  union_scc::merge_on_back_edge(const fasttgba_state* d)
  {
    ++update_count_;
    unsigned i = roots_->root_of_the_top();
    assert(todo[i].lasttr);
    roots_->pop();
    while (!uf->in_same_set(d, todo[i].state))
      {
        ++merge_pop_count_;
        uf->unite(d, todo[i].state);
        assert(todo[i].lasttr);
        i = roots_->root_of_the_top();
        roots_->pop();
      }
    roots_->push_root_marked(i, markset(*empty_), todo.size() - 1);
    return false;
  }

  void
  union_scc::explore()
  {
    depth_first_loop(
      todo, [this](const fasttgba_state* s) { return a_->successors(s); },
      [this] {
        assert(!uf->is_dead(todo.back().state));
        leave_state();
        return false;
      },
      [this](const fasttgba_state* d) {
        assert(!uf->is_dead(todo.back().state));
        ++transition_count_;
        return follow_successor(*this, d, uf->state_status(d),
                                counterexample_found_);
      });
  }

  std::string
  union_scc::statistics_csv() const
  {
    return csv_line(max_dfs_depth_, roots_->max_size(), uf->state_count(),
                    uf->extra_statistic_1(), update_count_, merge_pop_count_,
                    scc_count_, transition_count_, state_count_, max_memory_,
                    0);
  }
}
