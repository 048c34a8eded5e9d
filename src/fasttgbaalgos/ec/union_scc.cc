#include "fasttgbaalgos/ec/union_scc.hh"

#include "fasttgbaalgos/ec/check_options.hh"

#include <algorithm>
#include <cassert>

namespace vesk
{
  union_scc::union_scc(instance_automaton_factory* i, std::string option)
    : sequential_ec(i)
  {
    acc_dict& acc = a_->get_acc();
    cs_ds_choice c = cs_ds_option(option);
    if (c.dead)
      uf = std::make_unique<setOfDisjointSetsIPC_LRPC_MS_Dead>(acc);
    else
      uf = std::make_unique<setOfDisjointSetsIPC_LRPC_MS>(acc);
    memory_factor_ = c.dead ? 4 : 3;
    roots_ = stack_of_roots_for(c.compressed, acc);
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
    // Open roots are united with d until one is already in d's set. Example: roots at positions 0,
    // 2 and 4, and a back edge to the state at position 1, in 0's set. Roots 4 and 2 are united
    // and popped, 0 matches, and 0 is pushed back as the only root.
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
    run_union_search(*this, todo, a_, *uf, transition_count_,
                     counterexample_found_,
                     [this] { assert(!uf->is_dead(todo.back().state)); });
  }

  std::string
  union_scc::statistics_csv() const
  {
    return scc_statistics_csv(roots_->max_size(), uf->state_count(),
                              uf->extra_statistic_1());
  }
}
