#pragma once

#include "fasttgbaalgos/ec/concur/sharedhashtable.hh"
#include "fasttgbaalgos/ec/concurec/concur_ec_stat.hh"
#include "fasttgbaalgos/ec/concurec/part_search.hh"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vesk
{
  // The weak part searched by one thread, depth first: an edge back into
  // the stack inside an accepting component is a counterexample.
  class weak_ec : public concur_ec_stat
  {
  public:
    weak_ec(instance_automaton_factory* i, int id, shared_flag* stop);
    bool check() override;
    ~weak_ec() override;
    bool has_counterexample() override { return counterexample_; }
    std::string statistics_csv() override;
    std::int64_t elapsed_ms() override;
    int inserted_states() override { return search_.states_entered; }

  private:
    std::unique_ptr<instance_automaton> instance_;
    const fasttgba* a_;
    int id_;
    shared_flag* stop_;
    bool counterexample_ = false;
    part_search search_;
  };

  // The weak part searched by several threads, each depth first in its
  // own shuffled order, sharing the states they finished through the
  // shared hash table.
  class concur_weak_ec : public concur_ec_stat
  {
  public:
    concur_weak_ec(instance_automaton_factory* i, sharedhashtable* sht, int id,
                   shared_flag* stop, shared_flag* stop_weak,
                   std::string option = "");
    bool check() override;
    ~concur_weak_ec() override;
    bool has_counterexample() override { return counterexample_; }
    std::string statistics_csv() override { return "weak_dfs"; }
    std::int64_t elapsed_ms() override;
    int inserted_states() override { return inserted_; }

  private:
    bool stopped() const;
    // Pops the top state into the shared table.
    void finish_top();

    std::unique_ptr<instance_automaton> instance_;
    const fasttgba* a_;
    sharedhashtable* sht_;
    int id_;
    std::int32_t inserted_ = 0;
    shared_flag* stop_;
    shared_flag* stop_weak_;
    bool counterexample_ = false;
    std::vector<part_entry> todo;
    fast_state_set H;
    worker_time start_{};
    worker_time end_{};
  };
}
