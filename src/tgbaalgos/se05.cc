/*
 * Checks an automaton with at most one acceptance condition for an accepting cycle, using a nested
 * depth-first search with four colours. The blue search paints new states cyan while they are on
 * its stack; an accepting transition starts a red search, which reports a cycle as soon as it
 * reaches a cyan state. The colours live in one of two heaps chosen by new_se05_search: an exact
 * heap keeping every state, or a bit-state table that can merge states and is therefore not
 * reliable. Both heaps offer the same color_ref, insert_cyan, forget and drop_red_successor
 * interface, which se05_search takes as a template parameter.
 */
#include "tgbaalgos/se05.hh"

#include "tgba/state.hh"
#include "tgba/succiter.hh"
#include "tgba/tgba.hh"
#include "tgbaalgos/bitstate.hh"
#include "tgbaalgos/ndfs_heap.hh"
#include "tgbaalgos/ndfs_resumable.hh"
#include "tgbaalgos/ndfs_search.hh"

#include <cassert>
#include <ostream>
#include <unordered_set>

namespace vesk
{
  namespace
  {
    enum se05_color { WHITE = 0, CYAN = 1, BLUE = 2, RED = 3 };

    using state_set = std::unordered_set<const state*, state_hash_functor,
                                         state_equal_functor>;

    // Removes the one state of hc equal to s.
    void
    erase_cyan(state_set& hc, const state* s)
    {
      // The count is only checked by the assert, hence maybe_unused when asserts are off.
      [[maybe_unused]] std::size_t i = hc.erase(s);
      assert(i == 1);
    }

    // A cyan state has no entry: its colour says all.
    struct se05_cyan_entry
    {
    };

    // Keeps every visited state: the cyan ones apart, the others with
    // their colour.  Exact.
    class explicit_se05_search_heap
      : public explicit_cyan_blue_heap<int, se05_cyan_entry>
    {
    public:
      static constexpr bool reliable = true;

      class color_ref
      {
      public:
        explicit color_ref(entry_ref r) : r_(r) {}

        bool is_white() const { return r_.is_white(); }

        int
        color() const
        {
          if (r_.is_cyan())
            return CYAN;
          // A visited state that is not cyan keeps BLUE or RED as its blue entry's int.
          return r_.is_white() ? WHITE : r_.blue_entry();
        }

        void
        paint(int c)
        {
          // A cyan state moves to the blue map with colour c, which must not be CYAN; a white
          // state must never be painted.
          if (!r_.is_cyan())
            {
              assert(!is_white());
              r_.blue_entry() = c;
              return;
            }
          assert(c != CYAN);
          auto [p, i] = r_.paint_blue(c);
          assert(i == 1);
        }

      private:
        entry_ref r_;
      };

      // s becomes the heap's own copy when the heap holds it.
      color_ref
      get_color_ref(const state*& s)
      {
        return color_ref(find(s));
      }

      void
      insert_cyan(const state* s)
      {
        const cyan_map& hc = cyan_states();
        const blue_map& h = blue_states();
        assert(hc.find(s) == hc.end() && h.find(s) == h.end());
        explicit_cyan_blue_heap::insert_cyan(s, se05_cyan_entry{});
      }

      // Visited states stay in the heap, so there is nothing to release.
      void forget(const state*) {}

      // A successor the red search does not keep: only a white one is
      // not the heap's own copy.
      void drop_red_successor(const state* s, const color_ref& c)
      {
        // A white successor was never inserted, so the iterator's copy is released. A non-white
        // one was already replaced by the heap's copy in get_color_ref.
        if (c.is_white())
          s->release();
      }
    };

    // Two bits per hash slot, and the cyan states apart: a cyan state's
    // bits are not written while it stays on the blue stack.  The heap
    // owns no state.
    class bsh_se05_search_heap
    {
    public:
      static constexpr int has_state_count = 0;
      static constexpr bool reliable = false;

      class color_ref
      {
      public:
        color_ref(state_set& hc, const state* cyan, bit_state_table::slot s)
          : hc_(hc), cyan_(cyan), s_(s)
        {
        }

        // While a state is in hc its slot is not read, so it shows cyan even if another state
        // hashed to the same slot wrote a colour.
        bool is_white() const { return !cyan_ && s_.get() == WHITE; }
        int color() const { return cyan_ ? CYAN : s_.get(); }

        void
        paint(int c)
        {
          // Painting a cyan state removes it from hc before its colour goes into the slot.
          if (cyan_ && c != CYAN)
            erase_cyan(hc_, cyan_);
          s_.set(c);
        }

      private:
        state_set& hc_;
        const state* cyan_;
        bit_state_table::slot s_;
      };

      explicit bsh_se05_search_heap(std::size_t size) : table(size) {}

      color_ref
      get_color_ref(const state*& s)
      {
        auto i = hc.find(s);
        // cyan_ is the pointer stored in hc, which may be a different object equal to s.
        return color_ref(hc, i != hc.end() ? *i : nullptr, table.slot_of(s));
      }

      void
      insert_cyan(const state* s)
      {
        assert(get_color_ref(s).is_white());
        hc.insert(s);
      }

      // The table keeps no state, so every state the search gives up is released.
      void forget(const state* s) { s->release(); }

      bool
      has_been_visited(const state* s) const
      {
        // Slots are shared through hashing, so a state never met can read as visited.
        return hc.count(s) > 0 || table.slot_of(s).get() != WHITE;
      }

      // The search owns every state it met.
      void
      drop_red_successor(const state* s, const color_ref&)
      {
        s->release();
      }

    private:
      bit_state_table table;
      state_set hc;
    };

    template <class Heap>
    class se05_search final : public ndfs_search
    {
    public:
      template <class... HeapArgs>
      se05_search(const tgba* a, option_values o, HeapArgs... args)
        : ndfs_search(a, std::move(o)), heap(args...)
      {
        assert(a->number_of_acceptance_conditions() <= 1);
      }

      ~se05_search() override { forget_stacks(heap); }

      bool is_reliable() const override { return Heap::reliable; }

      emptiness_check_result*
      check() override
      {
        bool found = resume_or_start(
          heap, [this](const state* s) { heap.insert_cyan(s); },
          [this] { return red_dfs(); }, [this] { return blue_dfs(); });
        // A null result means this run found no accepting cycle.
        if (!found)
          return nullptr;
        return new resumable_result<se05_search, Heap>(*this, options_);
      }

      std::ostream&
      write_statistics(std::ostream& os) const override
      {
        return write_counts_and_counterexample(os);
      }

      const Heap& get_heap() const { return heap; }

    private:
      // The destination of t, whose colour is c, turns red and goes on
      // the red stack.
      void
      paint_red_and_push(typename Heap::color_ref& c, const successor& t)
      {
        c.paint(RED);
        push_item(st_red, t.s, t.label, t.acc);
      }

      bool
      blue_dfs()
      {
        while (!st_blue.empty())
          {
            // front() is the top of the stack; each pass takes one successor from the frame's
            // iterator.
            stack_entry& f = st_blue.front();
            if (!f.it->done())
              {
                successor t = take_successor(f);
                typename Heap::color_ref c = heap.get_color_ref(t.s);
                if (c.is_white())
                  {
                    add_state();
                    heap.insert_cyan(t.s);
                    push_item(st_blue, t.s, t.label, t.acc);
                  }
                else if (c.color() == CYAN
                         && (accepting(t.acc)
                             || (f.s->compare(t.s) != 0 && accepting(f.acc))))
                  {
                    // A cyan successor lies on the blue stack, so t closes a cycle. The cycle is
                    // accepting if t is, or if f's entering transition is; that transition is on
                    // the cycle unless t is a self-loop on f.
                    paint_red_and_push(c, t);
                    return true;
                  }
                else if (accepting(t.acc) && c.color() != RED)
                  {
                    // An accepting transition into an already visited state that is not red starts
                    // a red search from that state.
                    paint_red_and_push(c, t);
                    if (red_dfs())
                      return true;
                  }
                else
                  {
                    heap.forget(t.s);
                  }
                continue;
              }
            // The frame is read before pop_item removes the entry f refers to.
            const state* s = f.s;
            bdd label = f.label;
            bdd acc = f.acc;
            pop_item(st_blue);
            typename Heap::color_ref c = heap.get_color_ref(s);
            assert(!c.is_white());
            // Only a non-empty stack means s was entered by a transition whose acc counts. If that
            // transition is accepting, the red search starts from s; otherwise s is finished and
            // turns blue.
            if (!st_blue.empty() && accepting(acc) && c.color() != RED)
              {
                paint_red_and_push(c, {s, label, acc});
                if (red_dfs())
                  return true;
              }
            else
              {
                c.paint(BLUE);
                heap.forget(s);
              }
          }
        return false;
      }

      bool
      red_dfs()
      {
        // Precondition: the caller has pushed the red search's start onto st_red.
        assert(!st_red.empty());
        while (!st_red.empty())
          {
            stack_entry& f = st_red.front();
            if (f.it->done())
              {
                heap.forget(f.s);
                pop_item(st_red);
                continue;
              }
            successor t = take_successor(f);
            typename Heap::color_ref c = heap.get_color_ref(t.s);
            int color = c.color();
            // Cyan and blue successors are painted red and explored. Reaching a cyan one means the
            // red search has returned to the blue stack, so an accepting cycle exists. Red and
            // white successors are not explored.
            if (color == CYAN || color == BLUE)
              {
                paint_red_and_push(c, t);
                if (color == CYAN)
                  return true;
                continue;
              }
            heap.drop_red_successor(t.s, c);
          }
        return false;
      }

      Heap heap;
    };
  }

  emptiness_check*
  new_se05_search(const tgba* a, option_values o)
  {
    // A non-zero table size from the options selects the bit-state heap of that size; zero selects
    // the exact heap.
    std::size_t size = bit_state_table_size(o);
    if (size)
      return new se05_search<bsh_se05_search_heap>(a, std::move(o), size);
    return new se05_search<explicit_se05_search_heap>(a, std::move(o));
  }
}
