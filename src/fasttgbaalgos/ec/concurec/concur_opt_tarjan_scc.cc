#include "fasttgbaalgos/ec/concurec/concur_opt_tarjan_scc.hh"

namespace vesk
{
  concur_opt_tarjan_scc::concur_opt_tarjan_scc(instance_automaton_factory* i,
                                               uf* u, int tid,
                                               shared_flag* stop,
                                               shared_flag* stop_strong,
                                               bool swarming,
                                               std::string option)
    : concur_scc_worker(i, u, tid, stop, stop_strong, swarming, option)
  {
  }

  bool
  concur_opt_tarjan_scc::leave_shared(bool with_marks)
  {
    // Read before leave_top pops this entry. The state is a root when its dstack_ low-link still
    // equals its own position, and a root's closed component is not united upward.
    const fasttgba_state* s = todo.back().state;
    int k = todo.back().position;
    bool root = static_cast<int>(dstack_->top(k).first) == k;
    bool all = leave_top(with_marks);
    // Its parent is now the top.
    if (!root)
      {
        bool dead = false;
        // s joins the parent's set, tagged with the marks the parent's dstack_ entry holds after
        // leave_top.
        uf_->unite(s, todo.back().state,
                   dstack_->top(todo.back().position).second, &dead);
      }
    return all;
  }

  bool
  concur_opt_tarjan_scc::merge_shared(const fasttgba_state* d,
                                      bool with_marks)
  {
    bool all = lower_low_link(d, with_marks);
    // Read after lower_low_link, so the marks include those just merged into the top.
    markset m = dstack_->top(todo.back().position).second;
    bool dead = false;
    uf_->unite(d, todo.back().state, m, &dead);
    return all;
  }

  void
  concur_opt_tarjan_scc::leave_state()
  {
    leave_shared(false);
  }

  bool
  concur_opt_tarjan_scc::merge_on_back_edge(const fasttgba_state* d)
  {
    merge_shared(d, false);
    return false;
  }

  std::string
  concur_opt_tarjan_scc::statistics_csv()
  {
    return "tarjan," + opt_tarjan_scc::statistics_csv();
  }

  concur_opt_tarjan_ec::concur_opt_tarjan_ec(instance_automaton_factory* i,
                                             uf* u, int tid,
                                             shared_flag* stop,
                                             shared_flag* stop_strong,
                                             bool swarming, std::string option)
    : concur_opt_tarjan_scc(i, u, tid, stop, stop_strong, swarming, option)
  {
  }

  void
  concur_opt_tarjan_ec::leave_state()
  {
    if (leave_shared(true))
      counterexample_found_ = true;
  }

  bool
  concur_opt_tarjan_ec::merge_on_back_edge(const fasttgba_state* d)
  {
    return merge_shared(d, true);
  }

  std::string
  concur_opt_tarjan_ec::statistics_csv()
  {
    return "tarjan_ec," + opt_tarjan_scc::statistics_csv() + ","
           + std::to_string(unwinds_);
  }

  void
  concur_opt_tarjan_ec::unwind_dead_states()
  {
    ++unwinds_;
    unwind([this](int p) {
      dstack_->pop(p);
      --dfs_depth_;
    });
  }
}
