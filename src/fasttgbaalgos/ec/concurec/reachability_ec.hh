#pragma once

#include "fasttgbaalgos/ec/concur/openset.hh"
#include "fasttgbaalgos/ec/concurec/concur_ec_stat.hh"
#include "fasttgbaalgos/ec/concurec/part_search.hh"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vesk
{
  // The terminal part searched by one thread, depth first: an accepting
  // terminal state reached is a counterexample.
  class reachability_ec : public concur_ec_stat
  {
  public:
    reachability_ec(instance_automaton_factory* i, int id, shared_flag* stop);
    bool check() override;
    ~reachability_ec() override;
    bool has_counterexample() override { return counterexample_; }
    std::string statistics_csv() override;
    std::int64_t elapsed_ms() override;
    int inserted_states() override { return search_.states_entered; }

  private:
    int id_;
    shared_flag* stop_;
    std::unique_ptr<instance_automaton> instance_;
    const fasttgba* a_;
    bool counterexample_ = false;
    part_search search_;
  };

  // The terminal part (the whole automaton when the factory has none)
  // searched by several threads through a shared open set: the set decides
  // which worker expands which state, and the workers stop together once
  // all of them find it empty at once.
  class concur_reachability_ec : public concur_ec_stat
  {
  public:
    concur_reachability_ec(instance_automaton_factory* i, openset* os, int id,
                           int terminal_count, shared_flag* stop,
                           shared_flag* stop_terminal,
                           shared_flag* terminal_idle, std::string option = "");
    bool check() override;
    ~concur_reachability_ec() override;
    bool has_counterexample() override { return counterexample_; }
    std::string statistics_csv() override;
    std::int64_t elapsed_ms() override;
    int inserted_states() override { return inserted_; }

  private:
    // Offers s to the open set, keeping the reference s came with when it
    // is new.
    void offer(const fasttgba_state* s);
    // Expands the states of the open set until it is empty or the search
    // stopped.
    void work();
    // Waits for new states; false when every terminal worker is idle.
    bool wait_idle();
    bool stopped() const;

    int id_;
    int terminal_count_;
    std::int32_t inserted_ = 0;
    std::int32_t duplicates_ = 0;
    shared_flag* stop_;
    shared_flag* stop_terminal_;
    openset* os_;
    std::unique_ptr<instance_automaton> instance_;
    const fasttgba* a_;
    bool counterexample_ = false;
    // The states this worker pushed: the open set's stack points to them.
    std::vector<const fasttgba_state*> owned_;
    shared_flag* terminal_idle_;
    worker_time start_{};
    worker_time end_{};
  };
}
