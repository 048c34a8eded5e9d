/*
 * Consumes the union-find requests that other workers post on shared lock-free lists and applies
 * each one to the shared union-find. A unite request merges the sets of two states with their
 * marks, and a make-dead request kills a state's set. check() stops on an end request, on either
 * stop flag, or once a union's marks are all accepting. On every exit it raises stop_strong_ for
 * the other workers.
 */
#include "fasttgbaalgos/ec/concurec/dead_share.hh"

#include "fasttgba/fasttgba.hh"

#include <cassert>
#include <thread>

namespace vesk
{
  async_worker::async_worker(instance_automaton_factory* i, uf* u, queue* q,
                             int tid, shared_flag* stop,
                             shared_flag* stop_strong)
    : uf_(u), queue_(q), instance_(i->make_instance()), tid_(tid),
      stop_(stop), stop_strong_(stop_strong)
  {
    // next_request() yields after each round of count() empty polls.
    assert(queue_->count() > 0);
    a_ = instance_->whole_automaton();
  }

  async_worker::~async_worker() = default;

  lf_queue_request*
  async_worker::next_request()
  {
    // Counting from 1 makes the yield come after each full round. With count() at 4, it comes
    // after the 4th, 8th and later empty polls.
    for (int empty = 1;; ++empty)
      {
        if (lf_queue_request* r = queue_->poll())
          return r;
        // The lists may stay empty for good: stop on either flag.
        if (raised(stop_strong_) || raised(stop_))
          return nullptr;
        // After a round of empty lists, the producer that decides may be
        // waiting for this core (more threads than free cores).
        if (empty % queue_->count() == 0)
          std::this_thread::yield();
      }
  }

  bool
  async_worker::check()
  {
    markset acc(a_->get_acc());
    start_ = worker_clock::now();
    while (!raised(stop_) && !raised(stop_strong_))
      {
        lf_queue_request* r = next_request();
        if (!r || r->kind == END_REQUEST)
          break;
        if (r->kind == UNITE_REQUEST)
          {
            ++unite_count_;
            bool dead = false;
            int x = uf_->make_and_unite(
              static_cast<const fasttgba_state*>(r->first),
              static_cast<const fasttgba_state*>(r->second), r->marks, &dead,
              tid_);
            // The states are released only after the union-find has used them.
            release_request_states(*r);
            // x is the union's marks as a word. acc is rebuilt from it each time rather than
            // accumulated across requests.
            acc = markset(a_->get_acc()) | static_cast<std::uint32_t>(x);
            if (acc.all())
              {
                counterexample_found_ = true;
                break;
              }
          }
        else if (r->kind == MAKE_DEAD_REQUEST)
          {
            uf_->make_set_dead(static_cast<const fasttgba_state*>(r->first),
                               tid_);
            release_request_states(*r);
          }
      }
    end_ = worker_clock::now();
    // Raised on every exit, with or without a counterexample, so that the other workers stop as
    // well.
    raise(stop_strong_);
    return counterexample_found_;
  }

  std::string
  async_worker::statistics_csv()
  {
    return std::to_string(unite_count_) + ",consumer";
  }

  std::int64_t
  async_worker::elapsed_ms()
  {
    return elapsed_between(start_, end_);
  }
}
