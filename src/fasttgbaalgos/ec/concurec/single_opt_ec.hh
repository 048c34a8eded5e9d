/*
 * Adapts a sequential emptiness check Base to the concur_ec_stat worker interface. check lets Base
 * enter the initial state, then replaces Base's explore with run_search, which also exits when the
 * shared stop flag is raised. A cycle found raises stop in turn. Each tag struct supplies the CSV
 * prefix, and the aliases bind five sequential checks to their tags.
 */
#pragma once

#include "fasttgbaalgos/ec/concurec/concur_ec_stat.hh"
#include "fasttgbaalgos/ec/concurec/worker_search.hh"
#include "fasttgbaalgos/ec/opt/opt_dijkstra_scc.hh"
#include "fasttgbaalgos/ec/opt/opt_ndfs.hh"
#include "fasttgbaalgos/ec/opt/opt_tarjan_scc.hh"
#include "fasttgbaalgos/ec/unioncheck.hh"

#include <cassert>
#include <cstdint>
#include <string>
#include <type_traits>

namespace vesk
{
  // A sequential check run unchanged as the strong-part worker of a
  // decomposed parallel check: it also ends when stop is raised, and
  // raises stop when it finds an accepting cycle.  Tag::name starts its
  // statistics line.
  template <typename Base, typename Tag>
  class single_opt_worker : public concur_ec_stat, public Base
  {
  public:
    single_opt_worker(instance_automaton_factory* i, int id, shared_flag* stop,
                      std::string option = "")
      : Base(i, option), id_(id), stop_(stop)
    {
    }

    bool
    check() override
    {
      start_ = worker_clock::now();
      this->enter_initial_state();
      explore();
      end_ = worker_clock::now();
      return this->counterexample_found_;
    }

    void
    explore() override
    {
      // Swarming is off with thread id 0, so successors come in their plain order. The last
      // callback only asserts for union-find bases; otherwise it is empty, and under NDEBUG it
      // does nothing.
      run_search(
        *this, this->todo, this->a_, false, 0,
        [this](const fasttgba_state* d) { return status(d); },
        this->transition_count_, this->counterexample_found_,
        [this] { return raised(stop_); },
        [this] {
          // The union-find checks never work from a dead state.
          if constexpr (std::is_base_of_v<unioncheck, Base>)
            assert(!this->uf->is_dead(this->todo.back().state));
        });
      // Raising stop ends the workers of the other parts.
      if (this->counterexample_found_)
        raise(stop_);
    }

    bool has_counterexample() override { return this->counterexample_found_; }

    std::string
    statistics_csv() override
    {
      // Each tag name ends with a comma, so it becomes the first CSV column before Base's own
      // columns.
      return Tag::name + Base::statistics_csv();
    }

    std::int64_t elapsed_ms() override { return elapsed_or_zero(start_, end_); }
    // States entered by the check.
    int
    inserted_states() override
    {
      // state_count_ is narrowed to int for the interface.
      return static_cast<int>(this->state_count_);
    }

  private:
    int
    status(const fasttgba_state* d)
    {
      // Union-find bases answer from the union-find; the others answer from their own
      // state_status.
      if constexpr (std::is_base_of_v<unioncheck, Base>)
        return this->uf->state_status(d);
      else
        return this->state_status(d);
    }

    int id_;
    shared_flag* stop_;
    worker_time start_{};
    worker_time end_{};
  };

  // The tag name strings are the first statistics column for each alias below.
  struct tarjan_tag
  {
    static constexpr const char* name = "tarjan,";
  };
  struct dijkstra_tag
  {
    static constexpr const char* name = "dijkstra,";
  };
  struct ndfs_tag
  {
    static constexpr const char* name = "ndfs,";
  };
  struct uc13_tag
  {
    static constexpr const char* name = "uc13,";
  };
  struct tuc13_tag
  {
    static constexpr const char* name = "tuc13,";
  };

  using single_opt_tarjan_ec = single_opt_worker<opt_tarjan_ec, tarjan_tag>;
  using single_opt_dijkstra_ec =
    single_opt_worker<opt_dijkstra_ec, dijkstra_tag>;
  using single_opt_ndfs_ec = single_opt_worker<opt_ndfs, ndfs_tag>;
  using single_opt_uc13_ec = single_opt_worker<unioncheck, uc13_tag>;
  using single_opt_tuc13_ec = single_opt_worker<tarjanunioncheck, tuc13_tag>;
}
