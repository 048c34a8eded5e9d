#pragma once

#include "fasttgba/fast_state_ptr.hh"
#include "fasttgba/fasttgba.hh"
#include "fasttgbaalgos/ec/concurec/concur_ec_stat.hh"
#include "fasttgbaalgos/ec/deadstore.hh"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace vesk
{
  // A set of fast states, found by state equality (hash_value and
  // compare_to): the states on the parts' depth-first stacks.
  using fast_state_set = std::unordered_set<const fasttgba_state*,
                                            fasttgba_state_ptr_hash,
                                            fasttgba_state_ptr_equal>;

  // An entry of the parts' depth-first stacks.
  struct part_entry
  {
    const fasttgba_state* state;
    std::unique_ptr<fasttgba_succ_iterator> it;
  };

  // The depth-first search of one part by one thread: H holds the states
  // on the stack, the dead store those whose successors are all explored.
  // The search ends when todo is empty, or before any step once stop is
  // raised.
  class part_search
  {
  public:
    part_search() = default;
    part_search(const part_search&) = delete;
    part_search& operator=(const part_search&) = delete;
    // Gives back the states of a search stopped early.
    ~part_search();

    // accepting(s) is asked of every state pushed and closing(s, d) of
    // every edge to a state on the stack; a true answer stops the search
    // (and raises stop) with a counterexample.
    template <typename Accepting, typename Closing>
    bool run(const fasttgba* a, shared_flag* stop, Accepting accepting,
             Closing closing);

    // The eleven columns after the tag; transitions follow "sep".
    std::string columns(std::uint32_t closing_column, const char* sep) const;

    std::int32_t states_entered = 0;
    std::uint32_t transitions = 0;
    std::uint32_t closing_edges = 0;
    worker_time start_{};
    worker_time end_{};

  private:
    // True when s is a counterexample.
    template <typename Accepting>
    bool push_state(const fasttgba_state* s, Accepting& accepting);

    std::vector<part_entry> todo;
    fast_state_set H;
    deadstore dead_;
    std::uint32_t max_todo_ = 0;
    std::uint32_t max_h_and_dead_ = 0;
    std::uint32_t max_h_ = 0;
  };

  template <typename Accepting>
  bool
  part_search::push_state(const fasttgba_state* s, Accepting& accepting)
  {
    H.insert(s);
    todo.push_back({s, nullptr});
    ++states_entered;
    bool found = accepting(s);
    if (found)
      end_ = worker_clock::now();
    max_todo_ = std::max<std::uint32_t>(max_todo_, todo.size());
    max_h_ = std::max<std::uint32_t>(max_h_, H.size());
    max_h_and_dead_ =
      std::max<std::uint32_t>(max_h_and_dead_, H.size() + dead_.size());
    return found;
  }

  template <typename Accepting, typename Closing>
  bool
  part_search::run(const fasttgba* a, shared_flag* stop, Accepting accepting,
                   Closing closing)
  {
    bool found = false;
    start_ = worker_clock::now();
    if (push_state(a->initial_state(), accepting))
      {
        found = true;
        raise(stop);
      }
    while (!todo.empty() && !raised(stop))
      {
        part_entry& top = todo.back();
        if (!top.it)
          {
            top.it.reset(a->successors(top.state));
            top.it->to_first();
          }
        else
          top.it->to_next();
        if (top.it->done())
          {
            const fasttgba_state* s = top.state;
            todo.pop_back();
            H.erase(s);
            dead_.add(s);
            continue;
          }
        ++transitions;
        fast_state_ptr d(top.it->destination());
        if (H.find(d.get()) != H.end())
          {
            ++closing_edges;
            if (closing(top.state, d.get()))
              {
                found = true;
                raise(stop);
              }
          }
        else if (!dead_.contains(d.get())
                 && push_state(d.release(), accepting))
          {
            found = true;
            raise(stop);
          }
      }
    end_ = worker_clock::now();
    return found;
  }
}
