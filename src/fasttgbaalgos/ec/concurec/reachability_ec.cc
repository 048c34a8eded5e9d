/*
 * Two reachability checks over the terminal part. reachability_ec wraps a one-thread part_search
 * with the terminal-state test and a closing test that never fires. concur_reachability_ec workers
 * share an open set. Each worker pops states, expands them and offers the successors back to the
 * set. When its pops come back empty, it waits until new states are inserted or every terminal
 * worker is idle. terminal_idle_ counts the idle workers, and stop_terminal_ ends this part while
 * stop_ ends every part.
 */
#include "fasttgbaalgos/ec/concurec/reachability_ec.hh"

#include "fasttgba/fast_state_ptr.hh"
#include "fasttgbaalgos/ec/concurec/part_tests.hh"

#include <cassert>
#include <thread>

namespace vesk
{
  reachability_ec::reachability_ec(instance_automaton_factory* i, int id,
                                   shared_flag* stop)
    : id_(id), stop_(stop), instance_(i->make_instance())
  {
    a_ = instance_->terminal_part();
  }

  reachability_ec::~reachability_ec() = default;

  bool
  reachability_ec::check()
  {
    // In the terminal part, reaching an accepting terminal state is enough, so back edges decide
    // nothing.
    counterexample_ = search_.run(
      a_, stop_, is_accepting_terminal_state,
      [](const fasttgba_state*, const fasttgba_state*) { return false; });
    return counterexample_;
  }

  std::string
  reachability_ec::statistics_csv()
  {
    // The closing column is given as 0.
    return "reachability," + search_.columns(0, ",@");
  }

  std::int64_t
  reachability_ec::elapsed_ms()
  {
    return elapsed_or_zero(search_.start_, search_.end_);
  }

  concur_reachability_ec::concur_reachability_ec(
    instance_automaton_factory* i, openset* os, int id, int terminal_count,
    shared_flag* stop, shared_flag* stop_terminal, shared_flag* terminal_idle,
    std::string)
    : id_(id), terminal_count_(terminal_count), stop_(stop),
      stop_terminal_(stop_terminal), os_(os), instance_(i->make_instance()),
      terminal_idle_(terminal_idle)
  {
    // Without a terminal part the whole automaton is searched with the same terminal-state test.
    a_ = i->has_terminal_part() ? instance_->terminal_part()
                                : instance_->whole_automaton();
    assert(a_);
  }

  concur_reachability_ec::~concur_reachability_ec()
  {
    // These are the references this worker kept for states the open set accepted.
    for (const fasttgba_state* s : owned_)
      s->release_reference();
  }

  bool
  concur_reachability_ec::stopped() const
  {
    return raised(stop_) || raised(stop_terminal_);
  }

  void
  concur_reachability_ec::offer(const fasttgba_state* s)
  {
    // A true push means s was new: the set now points to it, so s stays alive until this worker is
    // destroyed. Otherwise the duplicate's reference is dropped.
    if (os_->push(s))
      {
        ++inserted_;
        owned_.push_back(s);
        return;
      }
    ++duplicates_;
    s->release_reference();
  }

  void
  concur_reachability_ec::work()
  {
    while (!stopped())
      {
        // A null pop ends this round of work, and check then waits in wait_idle.
        const fasttgba_state* s = os_->pop(id_);
        if (!s)
          return;
        std::unique_ptr<fasttgba_succ_iterator> it(a_->successors(s));
        for (it->to_first(); !it->done(); it->to_next())
          {
            // The destination's reference is released at the end of the iteration unless it is
            // handed to offer.
            fast_state_ptr d(it->destination());
            // A hit stops the other parts through stop_ and the other terminal workers through
            // stop_terminal_.
            if (is_accepting_terminal_state(d.get()))
              {
                raise(stop_);
                raise(stop_terminal_);
                counterexample_ = true;
                return;
              }
            offer(d.release());
          }
      }
  }

  bool
  concur_reachability_ec::wait_idle()
  {
    // fetch_add returns the old count. With three workers, the third to arrive sees 2 + 1 == 3 and
    // ends the part without waiting.
    if (terminal_idle_->fetch_add(1) + 1 == terminal_count_)
      {
        raise(stop_terminal_);
        return false;
      }
    // Any rise in the insert count means another worker pushed states this one may pop, so it goes
    // back to work.
    int seen = os_->inserted();
    bool all_idle = false;
    while (os_->inserted() == seen && !stopped())
      {
        if (terminal_idle_->load() == terminal_count_)
          {
            raise(stop_terminal_);
            all_idle = true;
            break;
          }
        // The busy workers may be waiting for this core.
        std::this_thread::yield();
      }
    // On every exit of the wait loop the worker stops counting itself as idle, so a resumed worker
    // is never taken for an idle one.
    terminal_idle_->fetch_sub(1);
    return !all_idle;
  }

  bool
  concur_reachability_ec::check()
  {
    start_ = worker_clock::now();
    const fasttgba_state* init = a_->initial_state();
    // An accepting terminal initial state has no predecessor whose walk
    // could find it.
    if (is_accepting_terminal_state(init))
      {
        raise(stop_);
        raise(stop_terminal_);
        counterexample_ = true;
      }
    // Even an accepting initial state is offered; the raised flags make work return at once and
    // the loop break.
    offer(init);
    for (;;)
      {
        work();
        if (stopped() || !wait_idle())
          break;
      }
    end_ = worker_clock::now();
    return counterexample_;
  }

  std::string
  concur_reachability_ec::statistics_csv()
  {
    // Only the duplicate count is reported.
    return "reachability," + std::to_string(duplicates_);
  }

  std::int64_t
  concur_reachability_ec::elapsed_ms()
  {
    return elapsed_between(start_, end_);
  }
}
