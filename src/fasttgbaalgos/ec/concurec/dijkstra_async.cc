/*
 * A swarming Dijkstra SCC worker for the strong part. It runs the shared depth-first loop and asks
 * each successor's status first from its own stack map H, then from its dead store, then from the
 * shared union-find. Its union-find updates go to a queue as make-dead and unite requests, each
 * carrying references of its own, rather than being applied here. check must enter the initial
 * state before explore. Afterwards only a worker the withdrawal rule did not send away raises
 * stop_strong_ and posts the end request.
 */
#include "fasttgbaalgos/ec/concurec/dead_share.hh"

#include "fasttgbaalgos/ec/concurec/worker_search.hh"

namespace vesk
{
  dijkstra_async::dijkstra_async(instance_automaton_factory* i, uf* u,
                                 queue* q, int tid, shared_flag* stop,
                                 shared_flag* stop_strong, bool swarming,
                                 std::string option)
    : opt_dijkstra_scc(i, option, swarming, tid), uf_(u), queue_(q),
      tid_(tid), stop_(stop), stop_strong_(stop_strong)
  {
  }

  dijkstra_async::~dijkstra_async() = default;

  bool
  dijkstra_async::check()
  {
    start_ = worker_clock::now();
    enter_initial_state();
    explore();
    // decided is false only when the withdrawal rule made this worker leave, so its search proved
    // nothing about the automaton.
    bool decided = !withdrawal_.withdrawn();
    // The consumers stop at the first end: only a producer that decided
    // may send it.
    if (decided)
      raise(stop_strong_);
    // The end time is read before the end request is queued, so the enqueue is not counted in
    // elapsed_ms.
    end_ = worker_clock::now();
    if (decided)
      queue_->enqueue(tid_, END_REQUEST, nullptr, nullptr, 0);
    return counterexample_found_;
  }

  void
  dijkstra_async::explore()
  {
    run_search(
      *this, todo, a_, swarming_, tid_,
      [this](const fasttgba_state* d) { return state_status(d); },
      transition_count_, counterexample_found_,
      [this] {
        // H.size() is passed as the count of still-open states, which enables the rule's faster
        // test. Example with a limit of 64, first 200, retraced 16, open 210: 16 >= 64/4, 16*16 =
        // 256 > 200, and 16*210 = 3360 > 15*216 = 3240, so the worker withdraws.
        return raised(stop_) || raised(stop_strong_)
               || withdrawal_.withdraws(static_cast<std::int64_t>(H.size()));
      });
    // A found cycle ends the other strong workers as well as this one.
    if (counterexample_found_)
      raise(stop_strong_);
  }

  void
  dijkstra_async::enter_initial_state()
  {
    const fasttgba_state* s = a_->initial_state();
    // The initial state is registered in the union-find, and counted as first or retraced, only
    // when withdrawal is enabled.
    if (withdrawal_.allowed())
      withdrawal_.entered(uf_->make_set(s, tid_));
    enter_state(s);
  }

  int
  dijkstra_async::state_status(const fasttgba_state* d)
  {
    // The order matters: a state on this worker's own stack is LIVE even if it is elsewhere marked
    // dead.
    if (H.find(d) != H.end())
      return LIVE;
    if (deadstore_->contains(d))
      return DEAD;
    // Without withdrawal the union-find is only queried here; nothing is inserted.
    if (!withdrawal_.allowed())
      return uf_->is_dead(d) ? DEAD : UNKNOWN;
    // An unknown state is entered at once: it goes into the union-find in
    // the same search.
    bool first = false;
    // make_set_is_dead both inserts d and tests it, and it sets first when this worker created the
    // set.
    if (uf_->make_set_is_dead(d, tid_, &first))
      return DEAD;
    withdrawal_.entered(first);
    return UNKNOWN;
  }

  bool
  dijkstra_async::close_root(const fasttgba_state* s, int k)
  {
    // The queue entry holds its own reference to s, separate from the one the search keeps.
    queue_->enqueue(tid_, MAKE_DEAD_REQUEST, s->add_reference(), nullptr, 0);
    return opt_dijkstra_scc::close_root(s, k);
  }

  bool
  dijkstra_async::merge_on_back_edge(const fasttgba_state* d)
  {
    return merge(d, true);
  }

  void
  dijkstra_async::root_merged(const fasttgba_state* d,
                              const fasttgba_state* root, const markset& m)
  {
    // Each state handed to the queue gets an extra reference, and the acceptance marks travel
    // packed into a 32-bit word.
    const fasttgba_state* first = d->add_reference();
    const fasttgba_state* second = root->add_reference();
    queue_->enqueue(tid_, UNITE_REQUEST, first, second,
                    static_cast<std::int32_t>(m.to_word()));
  }

  std::string
  dijkstra_async::statistics_csv()
  {
    return "dijkstra_async," + opt_dijkstra_scc::statistics_csv();
  }

  std::int64_t
  dijkstra_async::elapsed_ms()
  {
    return elapsed_between(start_, end_);
  }
}
