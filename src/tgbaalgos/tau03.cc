/*
 * Looks for an accepting cycle in a generalized Büchi automaton without degeneralizing. A blue
 * depth-first search records each reached state in the heap. When the search leaves a state, it
 * walks that state's successors again, pushes each transition's conditions plus the state's
 * accumulated set into the successor, and starts a red search that spreads the set over the
 * visited states it reaches. A state whose set equals all_cond after this makes check() return an
 * ndfs_result built on the search.
 */
#include "tgbaalgos/tau03.hh"

#include "tgba/state.hh"
#include "tgba/succiter.hh"
#include "tgba/tgba.hh"
#include "tgbaalgos/ndfs_heap.hh"
#include "tgbaalgos/ndfs_result.hh"
#include "tgbaalgos/ndfs_search.hh"

#include <cassert>
#include <memory>
#include <ostream>

namespace vesk
{
  namespace
  {
    enum tau03_color { WHITE = 0, BLUE = 1 };

    struct tau03_heap_entry
    {
      int color;
      bdd accumulated;
    };

    // Every visited state with the acceptance conditions accumulated in it.
    class explicit_tau03_search_heap
      : public explicit_ndfs_heap<tau03_heap_entry>
    {
    public:
      class color_ref
      {
      public:
        // A null entry means the state was never visited; the handle points into the heap, and the
        // getters assert that it is not white.
        explicit color_ref(tau03_heap_entry* e = nullptr) : e_(e) {}
        bool is_white() const { return !e_; }

        const bdd&
        accumulated() const
        {
          assert(!is_white());
          return e_->accumulated;
        }

        void
        accumulate(const bdd& acc)
        {
          assert(!is_white());
          e_->accumulated |= acc;
        }

      private:
        tau03_heap_entry* e_;
      };

      color_ref
      get_color_ref(const state*& s)
      {
        return color_ref(entry_of(s));
      }

      void
      insert_blue(const state* s)
      {
        const map_type& h = states();
        assert(h.find(s) == h.end());
        insert(s, {BLUE, bddfalse});
      }
    };

    template <class Heap>
    class tau03_search final : public ndfs_search
    {
    public:
      tau03_search(const tgba* a, option_values o)
        : ndfs_search(a, std::move(o))
      {
        assert(a->number_of_acceptance_conditions() > 0);
      }

      ~tau03_search() override { delete_iterators(); }

      emptiness_check_result*
      check() override
      {
        if (start_once([this](const state* s) { heap.insert_blue(s); },
                       [this] { return blue_dfs(); }))
          return new ndfs_result<tau03_search, Heap>(*this);
        return nullptr;
      }

      std::ostream&
      write_statistics(std::ostream& os) const override
      {
        return write_search_counts(os);
      }

      const Heap& get_heap() const { return heap; }

    private:
      bool
      blue_dfs()
      {
        while (!st_blue.empty())
          {
            stack_entry& f = st_blue.front();
            // While the top state has unseen successors, the search steps to one; only white ones
            // are inserted and pushed, so each state enters the blue stack once.
            if (!f.it->done())
              {
                successor t = take_successor(f);
                typename Heap::color_ref c = heap.get_color_ref(t.s);
                if (c.is_white())
                  {
                    add_state();
                    heap.insert_blue(t.s);
                    push_item(st_blue, t.s, t.label, t.acc);
                  }
                continue;
              }
            // With all successors done, propagation happens only now, so every successor is
            // already in the heap, as the assertion in propagate_from requires.
            const state* s = f.s;
            typename Heap::color_ref c = heap.get_color_ref(s);
            assert(!c.is_white());
            propagate_from(s, c);
            // Read after propagation, because a red search that comes back to s adds what it
            // carried into s's own set.
            if (c.accumulated() == all_cond)
              return true;
            pop_item(st_blue);
          }
        return false;
      }

      // Pushes the conditions of each transition leaving s, with those
      // accumulated in s (whose handle is c), into the successor and,
      // by red searches, into whatever it reaches.
      void
      propagate_from(const state* s, typename Heap::color_ref& c)
      {
        // Uses a fresh iterator because the blue one is exhausted; c.accumulated() is read for
        // each transition because a red search may grow s's set meanwhile.
        std::unique_ptr<tgba_succ_iterator> i(automaton_->successors(s));
        for (i->to_first(); !i->done(); i->to_next())
          {
            const state* s_prime = i->destination();
            bdd label = i->transition_condition();
            bdd acc = i->transition_acceptance();
            add_transition();
            typename Heap::color_ref c_prime = heap.get_color_ref(s_prime);
            assert(!c_prime.is_white());
            bdd propagated = acc | c.accumulated();
            // Unless s_prime already holds the set, s_prime gains it and a red search starts from
            // it; e.g. acc {A} with s holding {B} sends {A, B}.
            if (!holds(c_prime.accumulated(), propagated))
              {
                c_prime.accumulate(propagated);
                push_item(st_red, s_prime, label, acc);
                red_dfs(propagated);
              }
          }
      }

      void
      red_dfs(const bdd& propagated)
      {
        assert(!st_red.empty());
        while (!st_red.empty())
          {
            stack_entry& g = st_red.front();
            if (g.it->done())
              {
                pop_item(st_red);
                continue;
              }
            successor t = take_successor(g);
            typename Heap::color_ref c = heap.get_color_ref(t.s);
            // Red searches never enter unvisited states, so the successor is given back instead of
            // being stored.
            if (c.is_white())
              {
                // A red search adds no state.
                t.s->release();
                continue;
              }
            // Only a state not already holding propagated is pushed, and each push stores the set
            // first, so a later visit by the same search is skipped.
            if (!holds(c.accumulated(), propagated))
              {
                c.accumulate(propagated);
                push_item(st_red, t.s, t.label, t.acc);
              }
          }
      }

      Heap heap;
    };
  }

  emptiness_check*
  new_tau03_search(const tgba* a, option_values o)
  {
    return new tau03_search<explicit_tau03_search_heap>(a, std::move(o));
  }
}
