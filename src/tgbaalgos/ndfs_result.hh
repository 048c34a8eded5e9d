#pragma once

#include "tgba/state.hh"
#include "tgba/succiter.hh"
#include "tgba/tgba.hh"
#include "tgbaalgos/bfssteps.hh"
#include "tgbaalgos/emptiness.hh"
#include "tgbaalgos/emptiness_stats.hh"
#include "tgbaalgos/heldstates.hh"

#include <bdd.h>

#include <cassert>
#include <iterator>
#include <list>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace vesk
{
  // An entry of the stacks of the nested depth-first searches: a state,
  // the iterator over its successors (positioned on the next one to
  // examine, owned by the search) and the transition by which the state
  // was reached (bddfalse for the initial state).
  struct stack_entry
  {
    const state* s;
    tgba_succ_iterator* it;
    bdd label;
    bdd acc;
  };

  // The front of the list is the top of the stack.
  using stack_type = std::list<stack_entry>;

  // The statistics base of a run builder: with a heap that counts its
  // states, the builder also reports the size of the space searched.
  template <class T, int has_state_count>
  class stats_interface;

  template <class T>
  class stats_interface<T, 0> : public ars_statistics
  {
  };

  template <class T>
  class stats_interface<T, 1> : public acss_statistics
  {
  public:
    unsigned
    search_space_states() const override
    {
      return static_cast<const T*>(this)->heap_size();
    }
  };

  // Builds an accepting run from what a nested depth-first search left
  // when it found an accepting cycle: its blue stack (the path from the
  // initial state), its red stack (the path that closed the cycle, maybe
  // empty) and its heap of visited states.  Only visited states are
  // explored, and every segment is a shortest one among them.
  //
  // Search offers automaton(), st_blue, st_red and get_heap(); Heap offers
  // has_been_visited(s), the constant has_state_count and, when that is 1,
  // size().  The result must be deleted before its search, and the search
  // must not resume while a run is being built.
  template <class Search, class Heap>
  class ndfs_result
    : public emptiness_check_result,
      public stats_interface<ndfs_result<Search, Heap>, Heap::has_state_count>
  {
  public:
    explicit ndfs_result(const Search& ms)
      : emptiness_check_result(ms.automaton(), option_values()), ms_(ms),
        h_(ms.get_heap())
    {
    }

    unsigned heap_size() const { return h_.size(); }

    tgba_run*
    accepting_run() override
    {
      const stack_type& stb = ms_.st_blue;
      const stack_type& str = ms_.st_red;
      assert(!stb.empty());
      covered_ = bddfalse;
      const state* start = stb.front().s->duplicate();
      if (!str.empty())
        gather_stack_transitions(start);
      if (covered_ != all_conditions())
        {
          [[maybe_unused]] bool covered = cover_acceptance_conditions(start);
          assert(covered);
        }
      start->release();
      assert(!acc_trans_.empty());
      auto run = std::make_unique<tgba_run>();
      build_cycle(run.get());
      build_prefix(run.get());
      for (accepting_transition& t: acc_trans_)
        {
          t.source->release();
          t.dest->release();
        }
      acc_trans_.clear();
      return run.release();
    }

  private:
    using state_set = std::unordered_set<const state*, state_hash_functor,
                                         state_equal_functor>;

    struct accepting_transition
    {
      const state* source;
      bdd label;
      bdd acc;
      const state* dest;
    };

    using target_map =
      std::unordered_multimap<const state*, accepting_transition,
                              state_hash_functor, state_equal_functor>;

    bdd all_conditions() const { return automaton_->all_acceptance_conditions(); }

    // Whether a transition with acceptance acc brings conditions that the
    // transitions recorded so far do not.
    bool adds_conditions(const bdd& acc) const { return (acc & covered_) != acc; }

    // Records the transition; the states are duplicated.
    void
    add(const state* source, const bdd& label, const bdd& acc,
        const state* dest)
    {
      assert(h_.has_been_visited(source));
      assert(h_.has_been_visited(dest));
      acc_trans_.push_back({source->duplicate(), label, acc, dest->duplicate()});
      covered_ |= acc;
    }

    void
    add_if_new(const stack_entry& from, const stack_entry& to)
    {
      if (adds_conditions(to.acc))
        add(from.s, to.label, to.acc, to.s);
    }

    // The transitions read from the stacks: those of the blue path above
    // the first occurrence of start, the transition that closed the cycle
    // and those of the red path.
    void
    gather_stack_transitions(const state* start)
    {
      const stack_type& stb = ms_.st_blue;
      const stack_type& str = ms_.st_red;
      if (automaton_->number_of_acceptance_conditions() == 0)
        {
          // Every transition is accepting: the last red one will do.
          const stack_entry& top = str.front();
          const stack_entry& source =
            str.size() > 1 ? *std::next(str.begin()) : stb.front();
          acc_trans_.push_back({source.s->duplicate(), top.label, top.acc,
                                top.s->duplicate()});
          return;
        }
      auto j = stb.rbegin();
      while (j->s->compare(start) != 0)
        ++j;
      for (auto below = j++; j != stb.rend(); below = j++)
        add_if_new(*below, *j);
      add_if_new(stb.front(), str.back());
      auto r = str.rbegin();
      for (auto below = r++; r != str.rend(); below = r++)
        add_if_new(*below, *r);
    }

    // Whether target can be reached from from through visited states not
    // in dead; the states found unable to are added to dead.
    class test_path final : public bfs_steps
    {
    public:
      test_path(ars_statistics& stats, const tgba* a, const state* target,
                state_set& dead, const Heap& h)
        : bfs_steps(a), stats_(stats), target_(target), dead_(dead), h_(h)
      {
      }

      ~test_path() override { release_states(seen); }

      const state*
      admit(const state* s) override
      {
        if (h_.has_been_visited(s) && !seen.count(s) && !dead_.count(s))
          {
            stats_.add_cycle_state();
            seen.insert(s);
            return s;
          }
        s->release();
        return nullptr;
      }

      bool
      is_goal(tgba_run::step&, const state* dest) override
      {
        return target_->compare(dest) == 0;
      }

      state_set seen;

    protected:
      void
      build_path(const father_map&, tgba_run::step&, const state*,
                 std::list<tgba_run::step>&) override
      {
      }

    private:
      ars_statistics& stats_;
      const state* target_;
      state_set& dead_;
      const Heap& h_;
    };

    // Shortest paths through visited states to a key of target; the states
    // admitted count for the cycle or for the prefix.
    template <bool cycle>
    class min_path final : public bfs_steps
    {
    public:
      min_path(ars_statistics& stats, const tgba* a, const target_map& target,
               const Heap& h)
        : bfs_steps(a), stats_(stats), target_(target), h_(h)
      {
      }

      ~min_path() override { release_states(seen_); }

      const state*
      admit(const state* s) override
      {
        if (h_.has_been_visited(s) && !seen_.count(s))
          {
            if (cycle)
              stats_.add_cycle_state();
            else
              stats_.add_prefix_state();
            seen_.insert(s);
            return s;
          }
        s->release();
        return nullptr;
      }

      bool
      is_goal(tgba_run::step&, const state* dest) override
      {
        return target_.count(dest) > 0;
      }

    private:
      ars_statistics& stats_;
      const target_map& target_;
      state_set seen_;
      const Heap& h_;
    };

    // Searches from start, which the search takes over, into l; the goal
    // reached belongs to the search.
    static const state*
    run_search(bfs_steps& search, const state* start,
               std::list<tgba_run::step>& l)
    {
      const state* s = search.admit(start);
      if (!s)
        return nullptr;
      return search.find_path(s, l);
    }

    bool
    leads_to(const state* from, const state* target, state_set& dead)
    {
      if (from->compare(target) == 0)
        return true;
      test_path p(*this, automaton_, target, dead, h_);
      std::list<tgba_run::step> scratch;
      if (const state* s = run_search(p, from->duplicate(), scratch))
        {
          assert(s->compare(target) == 0);
          return true;
        }
      for (const state* s: p.seen)
        dead.insert(s->duplicate());
      return false;
    }

    // A depth-first search through visited states from target that adds
    // the accepting transitions lying on cycles through target, until
    // every acceptance condition is covered.
    bool
    cover_acceptance_conditions(const state* target)
    {
      assert(h_.has_been_visited(target));
      stack_type st;
      state_set seen;
      state_set dead;
      auto clean_up = [&]() {
        for (stack_entry& e: st)
          delete e.it;
        st.clear();
        release_states(seen);
        release_states(dead);
      };
      auto push = [&](const state* s, const bdd& label, const bdd& acc) {
        tgba_succ_iterator* it = automaton_->successors(s);
        it->to_first();
        st.push_front({s, it, label, acc});
      };
      const state* s0 = target->duplicate();
      seen.insert(s0);
      push(s0, bddfalse, bddfalse);
      bdd all = all_conditions();
      while (!st.empty())
        {
          stack_entry& f = st.front();
          if (!f.it->done())
            {
              const state* s_prime = f.it->destination();
              bdd label = f.it->transition_condition();
              bdd acc = f.it->transition_acceptance();
              f.it->to_next();
              if (!h_.has_been_visited(s_prime) || dead.count(s_prime))
                {
                  s_prime->release();
                  continue;
                }
              if (!seen.count(s_prime))
                {
                  this->add_cycle_state();
                  seen.insert(s_prime);
                  push(s_prime, label, acc);
                  continue;
                }
              if (adds_conditions(acc))
                {
                  this->add_cycle_state();
                  if (leads_to(s_prime, target, dead))
                    add(f.s, label, acc, s_prime);
                  if (covered_ == all)
                    {
                      clean_up();
                      s_prime->release();
                      return true;
                    }
                }
              s_prime->release();
              continue;
            }
          const state* s = f.s;
          bdd label = f.label;
          bdd acc = f.acc;
          delete f.it;
          st.pop_front();
          if (!st.empty() && adds_conditions(acc)
              && leads_to(s, target, dead))
            {
              add(st.front().s, label, acc, s);
              if (covered_ == all)
                {
                  clean_up();
                  return true;
                }
            }
        }
      clean_up();
      return false;
    }

    void
    append_step(tgba_run* run, const accepting_transition& t)
    {
      run->cycle.push_back({t.source->duplicate(), t.label, t.acc});
    }

    // The accepting transitions joined by shortest paths, from the first
    // one's source back to it.
    void
    build_cycle(tgba_run* run)
    {
      assert(!acc_trans_.empty());
      accepting_transition current = acc_trans_.front();
      const state* begin = current.source;
      target_map target;
      for (auto t = std::next(acc_trans_.begin()); t != acc_trans_.end(); ++t)
        {
          if (t->source->compare(begin) == 0 && t->dest->compare(begin) == 0)
            append_step(run, *t);
          else
            target.emplace(t->source, *t);
        }
      append_step(run, current);
      while (!target.empty())
        {
          auto i = target.find(current.dest);
          if (i == target.end())
            {
              min_path<true> p(*this, automaton_, target, h_);
              const state* s =
                run_search(p, current.dest->duplicate(), run->cycle);
              assert(s);
              i = target.find(s);
              assert(i != target.end());
            }
          current = i->second;
          append_step(run, current);
          target.erase(i);
        }
      if (current.dest->compare(begin) != 0)
        {
          target.emplace(begin, accepting_transition{});
          min_path<true> p(*this, automaton_, target, h_);
          [[maybe_unused]] const state* s =
            run_search(p, current.dest->duplicate(), run->cycle);
          assert(s);
          assert(s->compare(begin) == 0);
        }
    }

    // The shortest path from the initial state to the cycle, which is then
    // rotated to start where the prefix ends.
    void
    build_prefix(tgba_run* run)
    {
      target_map target;
      for (const tgba_run::step& st: run->cycle)
        target.emplace(st.s, accepting_transition{});
      const state* init = automaton_->initial_state();
      const state* cycle_entry_point;
      auto i = target.find(init);
      if (i != target.end())
        {
          init->release();
          cycle_entry_point = i->first->duplicate();
        }
      else
        {
          min_path<false> p(*this, automaton_, target, h_);
          const state* s = run_search(p, init, run->prefix);
          assert(s);
          cycle_entry_point = s->duplicate();
        }
      auto cycle_ep_it = run->cycle.begin();
      while (cycle_ep_it != run->cycle.end()
             && cycle_ep_it->s->compare(cycle_entry_point) != 0)
        ++cycle_ep_it;
      assert(cycle_ep_it != run->cycle.end());
      cycle_entry_point->release();
      run->cycle.splice(run->cycle.end(), run->cycle, run->cycle.begin(),
                        cycle_ep_it);
    }

    const Search& ms_;
    const Heap& h_;
    bdd covered_ = bddfalse;
    std::list<accepting_transition> acc_trans_;
  };
}
