/*
 * Checks emptiness of automata with at most one acceptance condition by one Tarjan-style
 * depth-first search over an explicit stack. h maps each state to its stack position. Each entry
 * carries a lowlink, its depth-first parent and acc_pos. A cycle is reported when a lowlink update
 * reaches acc_pos or below, or when an accepting transition hits a state still on the stack. The
 * result normalizes lowlinks to find the accepting component, then builds a run with breadth-first
 * searches confined to it.
 */
#include "tgbaalgos/gv04.hh"

#include "tgba/state.hh"
#include "tgba/state_ptr.hh"
#include "tgba/succiter.hh"
#include "tgba/tgba.hh"
#include "tgbaalgos/bfssteps.hh"
#include "tgbaalgos/emptiness.hh"
#include "tgbaalgos/emptiness_stats.hh"
#include "tgbaalgos/heldstates.hh"

#include <cassert>
#include <memory>
#include <ostream>
#include <unordered_map>
#include <vector>

namespace vesk
{
  namespace
  {
    class gv04 final : public emptiness_check, public ec_statistics
    {
    public:
      gv04(const tgba* a, option_values o)
        : emptiness_check(a, std::move(o)),
          all_cond(a->all_acceptance_conditions())
      {
        assert(a->number_of_acceptance_conditions() <= 1);
      }

      ~gv04() override
      {
        // The iterators go before the states they leave.
        stack.clear();
        release_states(h);
      }

      emptiness_check_result* check() override;

      std::ostream&
      write_statistics(std::ostream& os) const override
      {
        os << h.size() << " unique states visited" << std::endl;
        os << transitions() << " transitions explored" << std::endl;
        os << max_depth() << " items max on stack" << std::endl;
        return os;
      }

      struct entry
      {
        // The key of h.
        const state* s;
        // Positioned on the transition last taken; null before the state
        // is expanded.
        std::unique_ptr<tgba_succ_iterator> iter;
        int lowlink;
        int parent;
        // Returning to a position up to this one closes a cycle through
        // an accepting transition of the depth-first path.
        int acc_pos;
      };

      // Every entry of a component carries the position of its root.
      void normalize_lowlinks();

      // The position of s on the stack, or -1 when s is not on it (then
      // it is new, or its component was popped).
      int
      stack_position(const state* s) const
      {
        auto i = h.find(s);
        if (i == h.end())
          return -1;
        int p = i->second;
        // Positions are reused after a pop. Example: s was at 4, its component was popped, and
        // another state now sits at 4; h still maps s to 4, but the compare fails, so the result
        // is -1.
        if (p < static_cast<int>(stack.size())
            && stack[p].s->compare(s) == 0)
          return p;
        return -1;
      }

      bdd all_cond;
      // Never shrinks: a key may keep the position it had before its
      // component was popped.
      std::unordered_map<const state*, int, state_hash_functor,
                         state_equal_functor> h;
      std::vector<entry> stack;
      // top is the last stack position; dfs_top is the entry being expanded, and -1 ends the
      // search.
      int top = -1;
      int dfs_top = -1;
      bool cycle_found = false;

    private:
      void push_state(const state* s, bool accepting);
      void lowlink_update(int f, int t);
      void step();
      void pop_component();
    };

    void
    gv04::push_state(const state* s, bool accepting)
    {
      ++top;
      h.emplace(s, top);
      int acc_pos;
      // Example: a state pushed at 6 by an accepting transition gets acc_pos 5, which its
      // descendants inherit. A later lowlink of 5 or less on their path closes a cycle through
      // that transition.
      if (accepting)
        acc_pos = top - 1;
      else
        acc_pos = dfs_top < 0 ? -1 : stack[dfs_top].acc_pos;
      // The lowlink starts at the state's own position, and the parent is the entry expanding it.
      stack.push_back({s, nullptr, top, dfs_top, acc_pos});
      dfs_top = top;
      increase_depth();
    }

    void
    gv04::lowlink_update(int f, int t)
    {
      int l = stack[t].lowlink;
      // Equal lowlinks still update and are still checked against acc_pos.
      if (l <= stack[f].lowlink)
        {
          if (l <= stack[f].acc_pos)
            cycle_found = true;
          stack[f].lowlink = l;
        }
    }

    void
    gv04::pop_component()
    {
      assert(static_cast<unsigned int>(top + 1) == stack.size());
      // Example: top 7 and dfs_top 4: positions 7 down to 4 are popped, and top becomes 3.
      for (int i = top; i >= dfs_top; --i)
        {
          stack.pop_back();
          decrease_depth();
        }
      top = dfs_top - 1;
    }

    void
    gv04::step()
    {
      entry& e = stack[dfs_top];
      // Later visits advance past the transition last taken, so iter stays on the transition to
      // the current child, which accepting_run reads.
      if (!e.iter)
        {
          e.iter.reset(automaton_->successors(e.s));
          e.iter->to_first();
        }
      else
        {
          e.iter->to_next();
        }
      if (e.iter->done())
        {
          int p = e.parent;
          // The initial entry has parent -1 and propagates nothing.
          if (p >= 0)
            lowlink_update(p, dfs_top);
          // A lowlink still equal to the entry's own position after all its successors marks a
          // component root.
          if (stack[dfs_top].lowlink == dfs_top)
            pop_component();
          dfs_top = p;
          return;
        }
      state_ptr s_prime(e.iter->destination());
      bdd acc = e.iter->transition_acceptance();
      add_transition();
      if (h.find(s_prime.get()) == h.end())
        {
          // h owns it from now on.
          push_state(s_prime.release(), acc == all_cond);
          return;
        }
      // A known state off the stack is in a popped component and is ignored.
      int i = stack_position(s_prime.get());
      if (i >= 0)
        {
          // An accepting transition to a state still on the stack lies on a cycle.
          if (acc == all_cond)
            cycle_found = true;
          lowlink_update(dfs_top, i);
        }
    }

    void
    gv04::normalize_lowlinks()
    {
      for (int i = 0; i <= top; ++i)
        {
          int l = stack[i].lowlink;
          // Example: lowlinks 0, 0, 1, 3, 2 become all 0. Entry 4 takes 0 from entry 2, and the
          // downward walk also resets entry 3 before stopping at entry 2. Earlier entries are
          // normalized first, so stack[l] is final.
          if (l >= i)
            continue;
          int r = stack[l].lowlink;
          stack[i].lowlink = r;
          for (int j = i - 1; j >= 0 && stack[j].lowlink != r; --j)
            stack[j].lowlink = r;
        }
    }

    class gv04_result final : public emptiness_check_result,
                              public acss_statistics
    {
    public:
      explicit gv04_result(gv04& check)
        : emptiness_check_result(check.automaton(), check.options()),
          check_(check)
      {
      }

      tgba_run* accepting_run() override;

      // The states of the accepting component.
      unsigned
      search_space_states() const override
      {
        check_.normalize_lowlinks();
        assert(check_.dfs_top >= 0);
        // dfs_top is the entry being expanded when the cycle was found; its lowlink is its
        // component's root.
        int scc_root = check_.stack[check_.dfs_top].lowlink;
        int s = 0;
        for (int i = scc_root; i <= check_.top; ++i)
          s += check_.stack[i].lowlink == scc_root;
        assert(s > 0);
        return s;
      }

    private:
      // Shortest paths inside the component rooted at scc_root, to the
      // first transition that carries an acceptance condition.
      class first_bfs : public bfs_steps
      {
      public:
        first_bfs(const gv04& check, int scc_root, ars_statistics& stats)
          : bfs_steps(check.automaton()), check_(check), scc_root_(scc_root),
            stats_(stats)
        {
        }

        const state*
        admit(const state* s) override
        {
          // s is only looked up, and given back at once.
          int i = check_.stack_position(state_ptr(s).get());
          // States off the stack, or in a component rooted below scc_root, are outside the search.
          if (i < 0 || check_.stack[i].lowlink < scc_root_)
            return nullptr;
          stats_.add_cycle_state();
          // The stack's own object is returned, not s.
          return check_.stack[i].s;
        }

        bool
        is_goal(tgba_run::step& last, const state*) override
        {
          return last.acc != bddfalse;
        }

      private:
        const gv04& check_;
        int scc_root_;
        ars_statistics& stats_;
      };

      // The same search back to the root itself.
      class second_bfs final : public first_bfs
      {
      public:
        second_bfs(const gv04& check, int scc_root, ars_statistics& stats,
                   const state* target)
          : first_bfs(check, scc_root, stats), target_(target)
        {
        }

        bool
        is_goal(tgba_run::step&, const state* dest) override
        {
          // target is the root's stack object, the kind admit returns, so a pointer comparison
          // suffices.
          return dest == target_;
        }

      private:
        const state* target_;
      };

      gv04& check_;
    };

    tgba_run*
    gv04_result::accepting_run()
    {
      auto res = std::make_unique<tgba_run>();
      check_.normalize_lowlinks();
      int scc_root = check_.stack[check_.dfs_top].lowlink;
      assert(scc_root >= 0);
      // The depth-first path to the root, each state with the transition
      // the path took.
      for (int i = check_.stack[scc_root].parent; i >= 0;
           i = check_.stack[i].parent)
        {
          const gv04::entry& e = check_.stack[i];
          // The run gets duplicates, not the stack's objects.
          res->prefix.push_front({e.s->duplicate(),
                                  e.iter->transition_condition(),
                                  e.iter->transition_acceptance()});
        }
      const state* bfs_start = check_.stack[scc_root].s;
      const state* bfs_end = bfs_start;
      // When all_cond is bddfalse, no accepting transition is searched for.
      if (check_.all_cond != bddfalse)
        {
          first_bfs b(check_, scc_root, *this);
          bfs_start = b.find_path(bfs_start, res->cycle);
          assert(bfs_start);
        }
      // The second search runs unless the first ended back at the root with a non-empty cycle;
      // with no first search, it builds the whole cycle.
      if (bfs_start != bfs_end || res->cycle.empty())
        {
          second_bfs b(check_, scc_root, *this, bfs_end);
          bfs_start = b.find_path(bfs_start, res->cycle);
          assert(bfs_start == bfs_end);
        }
      assert(res->cycle.begin() != res->cycle.end());
      return res.release();
    }

    emptiness_check_result*
    gv04::check()
    {
      top = -1;
      dfs_top = -1;
      cycle_found = false;
      // The initial state is not entered by a transition, so its acc_pos is -1.
      push_state(automaton_->initial_state(), false);
      while (!cycle_found && dfs_top >= 0)
        {
          step();
          set_states(h.size());
        }
      if (cycle_found)
        return new gv04_result(*this);
      return nullptr;
    }
  }

  emptiness_check*
  new_gv04_check(const tgba* a, option_values o)
  {
    return new gv04(a, std::move(o));
  }
}
