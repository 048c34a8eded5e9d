#pragma once

#include "fasttgbaalgos/ec/concur/uf.hh"
#include "fasttgbaalgos/ec/concurec/concur_ec_stat.hh"
#include "fasttgbaalgos/ec/concurec/withdrawal.hh"
#include "fasttgbaalgos/ec/concurec/worker_search.hh"

#include <cstdint>
#include <string>

namespace vesk
{
  // A sequential SCC search (Tarjan's or Dijkstra's, optimised) run as one
  // of several workers over the same automaton: every state it enters goes
  // into the shared union-find, a component it closes is made dead there,
  // it treats as dead what any worker found dead, and it stops when stop
  // or stop_strong is raised.  It raises stop_strong when it ends and stop
  // when it finds an accepting cycle.  Workers but the first explore
  // successors in the order drawn from their index (swarming).
  //
  // Sharing dead states is what splits the work: inside one large
  // component nothing dies until the whole component closes, and every
  // worker would walk all of it with stacks and maps of its own.  A worker
  // allowed to withdraw therefore leaves the search, without deciding
  // anything, by the withdrawal_rule.  Its unions stay in the union-find;
  // the worker that may not withdraw goes on and decides.
  template <typename Base>
  class concur_scc_worker : public concur_ec_stat, public Base
  {
  public:
    concur_scc_worker(instance_automaton_factory* i, uf* u, int tid,
                      shared_flag* stop, shared_flag* stop_strong,
                      bool swarming, std::string option)
      : Base(i, option, swarming, tid), uf_(u), tid_(tid), stop_(stop),
        stop_strong_(stop_strong)
    {
    }

    bool
    check() override
    {
      start_ = worker_clock::now();
      this->enter_initial_state();
      explore();
      if (!withdrawal_.withdrawn())
        raise(stop_strong_);
      end_ = worker_clock::now();
      return this->counterexample_found_;
    }

    void
    enter_state(const fasttgba_state* s) override
    {
      Base::enter_state(s);
      withdrawal_.entered(uf_->make_set(s, tid_));
    }

    // The worker may withdraw once it has retraced at least limit states
    // (see above); 0, the default, never.
    void allow_withdrawal(std::int64_t limit) { withdrawal_.allow(limit); }
    // Whether the worker left the search without deciding.
    bool withdrawn() const { return withdrawal_.withdrawn(); }

    void
    explore() override
    {
      run_search(
        *this, this->todo, this->a_, this->swarming_, tid_,
        [this](const fasttgba_state* d) { return state_status(d); },
        this->transition_count_, this->counterexample_found_,
        [this] {
          return raised(stop_) || raised(stop_strong_)
                 || withdrawal_.withdraws(
                      static_cast<std::int64_t>(this->H.size()));
        });
      if (this->counterexample_found_)
        raise(stop_);
    }

    // Live when this worker has it open, dead when the union-find says so;
    // the private dead store is not used.
    int
    state_status(const fasttgba_state* d) override
    {
      if (this->H.find(d) != this->H.end())
        return LIVE;
      return uf_->is_dead(d) ? DEAD : UNKNOWN;
    }

    bool has_counterexample() override { return this->counterexample_found_; }
    std::int64_t elapsed_ms() override { return elapsed_between(start_, end_); }
    int
    inserted_states() override
    {
      return withdrawal_.first_entered();
    }

  protected:
    // The whole union-find class of s dies; the union-find keeps the
    // states, so this worker gives back its references at once.
    bool
    close_root(const fasttgba_state* s, int k) override
    {
      uf_->make_dead(s);
      return release_closed_component(s, k, this->live, this->H);
    }

    // Pops from the stack the states the union-find shows dead, pop_entry
    // undoing the search's own record of each (called before the entry
    // leaves todo), then gives back the live states numbered above the
    // last one popped (all of them once todo is empty).
    template <typename PopEntry>
    void
    unwind(PopEntry pop_entry)
    {
      if (this->todo.empty())
        {
          release_live_above(0, true, this->live, this->H);
          return;
        }
      int p = this->todo.back().position;
      while (!this->todo.empty() && uf_->is_dead(this->todo.back().state))
        {
          p = this->todo.back().position;
          const fasttgba_state* s = this->todo.back().state;
          pop_entry(p);
          this->todo.pop_back();
          this->H.erase(s);
          s->release_reference();
        }
      release_live_above(p, this->todo.empty(), this->live, this->H);
    }

    uf* uf_;
    int tid_;
    shared_flag* stop_;
    shared_flag* stop_strong_;
    worker_time start_{};
    worker_time end_{};
    // Counts the states this worker put first into the union-find.
    withdrawal_rule withdrawal_;
  };
}
