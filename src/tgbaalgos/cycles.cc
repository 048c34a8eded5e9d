/*
 * Enumerates cycles from a component's representative state by a depth-first search on the dfs_
 * deque, keeping blocked the states from which no cycle was found. tags_ holds one stored copy of
 * each state met, with its flags and blocking sets, and every state pointer the search keeps or
 * compares comes from it. Stack entries own their successor iterators; clean_up deletes them and
 * gives back the stored copies after each enumeration.
 */
#include "tgbaalgos/cycles.hh"

#include "tgba/state_ptr.hh"
#include "tgba/tgba.hh"
#include "tgbaalgos/scc.hh"
#include "tgbaalgos/stateset.hh"

#include <cassert>
#include <iostream>
#include <memory>
#include <vector>

namespace vesk
{
  enumerate_cycles::enumerate_cycles(const scc_decomposition& sm)
    : automaton_(sm.decomposed_automaton()), decomposition_(sm)
  {
  }

  // An enumeration that on_cycle interrupted with an exception leaves its
  // stack and records behind.
  enumerate_cycles::~enumerate_cycles()
  {
    clean_up();
  }

  enumerate_cycles::tagged_state
  enumerate_cycles::record_of(const state* s)
  {
    // s is taken over: it is kept as the stored copy when new, and deleted when an equal state is
    // already stored.
    state_ptr owned(s);
    auto [i, fresh] = tags_.try_emplace(s);
    if (fresh)
      owned.release();
    return &*i;
  }

  void
  enumerate_cycles::push_entry(tagged_state position)
  {
    position->second.blocked = true;
    dfs_.push_back({position});
  }

  void
  enumerate_cycles::block_on(tagged_state x, tagged_state y)
  {
    y->second.blocked_predecessors.insert(x->first);
    x->second.closed_successors.insert(y->first);
  }

  void
  enumerate_cycles::unblock_state(tagged_state position)
  {
    // Unblocking spreads through blocked_predecessors: each predecessor gets y back among the
    // successors it scans and, if it is still blocked, is unblocked in turn.
    std::vector<tagged_state> todo{position};
    while (!todo.empty())
      {
        tagged_state y = todo.back();
        todo.pop_back();
        y->second.blocked = false;
        for (const state* z : y->second.blocked_predecessors)
          {
            auto x = tags_.find(z);
            assert(x != tags_.end());
            x->second.closed_successors.erase(y->first);
            if (x->second.blocked)
              todo.push_back(&*x);
          }
        y->second.blocked_predecessors.clear();
      }
  }

  void
  enumerate_cycles::enumerate_in(unsigned scc)
  {
    push_entry(record_of(decomposition_.representative_state(scc)
                           ->duplicate()));
    while (!dfs_.empty())
      {
        stack_entry& cur = dfs_.back();
        if (cur.iterator)
          cur.iterator->to_next();
        else
          {
            cur.iterator = automaton_->successors(cur.position->first);
            cur.iterator->to_first();
          }
        if (!cur.iterator->done())
          {
            state_ptr next(cur.iterator->destination());
            // Successors outside the component, or closed by block_on, are skipped, and next
            // deletes its copy.
            if (decomposition_.scc_of_state(next.get()) != scc
                || cur.position->second.closed_successors.count(next.get()))
              continue;
            tagged_state tn = record_of(next.release());
            // An unblocked state is pushed. A blocked state that has left the stack before blocks
            // the current state on it. A blocked state that never left is still on the stack, so
            // this transition closes a cycle.
            if (!tn->second.blocked)
              push_entry(tn);
            else if (tn->second.explored)
              block_on(cur.position, tn);
            else
              {
                bool go_on = on_cycle(tn->first);
                cur.found_cycle = true;
                if (!go_on)
                  break;
              }
            continue;
          }
        // Copied before pop_back, which invalidates cur.
        bool found = cur.found_cycle;
        tagged_state position = cur.position;
        const std::unique_ptr<tgba_succ_iterator> done(cur.iterator);
        dfs_.pop_back();
        // A state that led to a cycle is unblocked and passes this on to its parent; otherwise it
        // stays blocked and its parent skips it until it is unblocked.
        if (found)
          {
            unblock_state(position);
            position->second.explored = true;
            if (!dfs_.empty())
              dfs_.back().found_cycle = true;
          }
        else
          {
            position->second.explored = true;
            if (!dfs_.empty())
              block_on(dfs_.back().position, position);
          }
      }
    clean_up();
  }

  void
  enumerate_cycles::clean_up()
  {
    while (!dfs_.empty())
      {
        const std::unique_ptr<tgba_succ_iterator> done(dfs_.back().iterator);
        dfs_.pop_back();
      }
    release_states(tags_);
  }

  std::deque<enumerate_cycles::stack_entry>::iterator
  enumerate_cycles::entry_of(const state* start)
  {
    auto i = dfs_.begin();
    // Comparing pointers works because the entries and on_cycle both use the stored copies; start
    // must be on the stack.
    while (i->position->first != start)
      ++i;
    return i;
  }

  bool
  enumerate_cycles::on_cycle(const state* start)
  {
    for (auto i = entry_of(start); i != dfs_.end(); ++i)
      std::cout << automaton_->state_to_string(i->position->first) << ' ';
    std::cout << '\n';
    return true;
  }
}
