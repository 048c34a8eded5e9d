/*
 * Checks over the weak part. weak_ec runs a one-thread part_search with no accepting-state test
 * and with the accepting-closing-edge test. In concur_weak_ec each worker runs its own depth-first
 * search over successors shuffled by its id. It skips states already in the shared hash table and
 * publishes each state it finishes there, so workers prune each other's finished work. The first
 * back edge inside an accepting SCC raises stop_.
 */
#include "fasttgbaalgos/ec/concurec/weak_ec.hh"

#include "fasttgba/fast_state_ptr.hh"
#include "fasttgbaalgos/ec/concurec/part_tests.hh"

#include <cassert>

namespace vesk
{
  weak_ec::weak_ec(instance_automaton_factory* i, int id, shared_flag* stop)
    : instance_(i->make_instance()), id_(id), stop_(stop)
  {
    a_ = instance_->weak_part();
    assert(a_);
  }

  weak_ec::~weak_ec() = default;

  bool
  weak_ec::check()
  {
    // No single state decides here; only an edge back into the stack inside an accepting component
    // does.
    counterexample_ =
      search_.run(a_, stop_, [](const fasttgba_state*) { return false; },
                  is_accepting_closing_edge);
    return counterexample_;
  }

  std::string
  weak_ec::statistics_csv()
  {
    // Unlike the terminal search, the closing column carries the count of back edges tested.
    return "weak_dfs," + search_.columns(search_.closing_edges, ",");
  }

  std::int64_t
  weak_ec::elapsed_ms()
  {
    return elapsed_or_zero(search_.start_, search_.end_);
  }

  concur_weak_ec::concur_weak_ec(instance_automaton_factory* i,
                                 sharedhashtable* sht, int id,
                                 shared_flag* stop, shared_flag* stop_weak,
                                 std::string)
    : instance_(i->make_instance()), sht_(sht), id_(id), stop_(stop),
      stop_weak_(stop_weak)
  {
    a_ = instance_->weak_part();
    assert(a_);
  }

  concur_weak_ec::~concur_weak_ec()
  {
    todo.clear();
    for (const fasttgba_state* s : H)
      s->release_reference();
  }

  bool
  concur_weak_ec::stopped() const
  {
    return raised(stop_) || raised(stop_weak_);
  }

  void
  concur_weak_ec::finish_top()
  {
    const fasttgba_state* key = todo.back().state;
    assert(key);
    const fasttgba_state* stored = nullptr;
    // stored comes back equal to key only when this worker's state was the one stored; otherwise
    // it points to an equal state already there.
    sht_->insert(key, &stored);
    // The table keeps a reference of its own on the object it stored.
    if (stored == key)
      ++inserted_;
    todo.pop_back();
    H.erase(key);
    key->release_reference();
  }

  bool
  concur_weak_ec::check()
  {
    start_ = worker_clock::now();
    const fasttgba_state* init = a_->initial_state();
    H.insert(init);
    todo.push_back({init, nullptr});
    while (!todo.empty() && !stopped())
      {
        part_entry& top = todo.back();
        if (!top.it)
          {
            // Seeding the shuffle with id_ sends workers down different paths through the same
            // part.
            top.it.reset(a_->shuffled_successors(top.state, id_));
            top.it->to_first();
          }
        else
          top.it->to_next();
        if (top.it->done())
          {
            finish_top();
            continue;
          }
        fast_state_ptr d(top.it->destination());
        if (H.find(d.get()) != H.end())
          {
            if (is_accepting_closing_edge(top.state, d.get()))
              {
                // Only stop_ is raised, and stopped() tests it, so this worker and all other parts
                // end.
                counterexample_ = true;
                raise(stop_);
              }
          }
        else if (!sht_->contains(d.get()))
          {
            // H owns the states on the stack.
            H.insert(d.get());
            // release moves the reference onto the stack. States that are skipped are released by
            // fast_state_ptr at the end of the iteration.
            todo.push_back({d.release(), nullptr});
          }
      }
    end_ = worker_clock::now();
    return counterexample_;
  }

  std::int64_t
  concur_weak_ec::elapsed_ms()
  {
    return elapsed_or_zero(start_, end_);
  }
}
