#include "fasttgbaalgos/ec/concurec/concur_opt_dijkstra_scc.hh"

namespace vesk
{
  concur_opt_dijkstra_scc::concur_opt_dijkstra_scc(
    instance_automaton_factory* i, uf* u, int tid, shared_flag* stop,
    shared_flag* stop_strong, bool swarming, std::string option)
    : concur_scc_worker(i, u, tid, stop, stop_strong, swarming, option)
  {
  }

  void
  concur_opt_dijkstra_scc::root_merged(const fasttgba_state* d,
                                       const fasttgba_state* root,
                                       const markset& m)
  {
    bool dead = false;
    uf_->unite(d, root, m, &dead);
  }

  bool
  concur_opt_dijkstra_scc::merge_on_back_edge(const fasttgba_state* d)
  {
    merge(d, false);
    return false;
  }

  std::string
  concur_opt_dijkstra_scc::statistics_csv()
  {
    return "dijkstra," + opt_dijkstra_scc::statistics_csv();
  }

  concur_opt_dijkstra_ec::concur_opt_dijkstra_ec(
    instance_automaton_factory* i, uf* u, int tid, shared_flag* stop,
    shared_flag* stop_strong, bool swarming, std::string option)
    : concur_opt_dijkstra_scc(i, u, tid, stop, stop_strong, swarming, option)
  {
  }

  bool
  concur_opt_dijkstra_ec::merge_on_back_edge(const fasttgba_state* d)
  {
    return merge(d, true);
  }

  std::string
  concur_opt_dijkstra_ec::statistics_csv()
  {
    return "dijkstra_ec," + opt_dijkstra_scc::statistics_csv() + ","
           + std::to_string(unwinds_);
  }

  void
  concur_opt_dijkstra_ec::unwind_dead_states()
  {
    ++unwinds_;
    unwind([this](int) {
      int t = static_cast<int>(todo.size()) - 1;
      if (roots_->size() && roots_->top(t).first == t)
        roots_->pop(t);
    });
  }
}
