/*
 * Implements the magic nested depth-first search over two colour stores: an exact map from each
 * visited state to its colour, or a bit-state table in which states sharing a slot share a colour.
 * magic_search_ drives both through the same calls (get_color_ref, insert_blue, forget). blue_dfs
 * explores, and on each accepting transition to a state not yet red, start_red paints that state
 * red and runs red_dfs towards the transition's source. The stacks and their iterators come from
 * ndfs_search.
 */
#include "tgbaalgos/magic.hh"

#include "tgba/state.hh"
#include "tgba/succiter.hh"
#include "tgba/tgba.hh"
#include "tgbaalgos/bitstate.hh"
#include "tgbaalgos/ndfs_heap.hh"
#include "tgbaalgos/ndfs_resumable.hh"
#include "tgbaalgos/ndfs_search.hh"

#include <cassert>
#include <ostream>

namespace vesk
{
  namespace
  {
    // is_white in the bit-state heap compares a slot's two bits against WHITE.
    enum magic_search_color { WHITE = 0, BLUE = 1, RED = 2 };

    // Keeps every visited state with its colour; exact.
    class explicit_magic_search_heap : public explicit_ndfs_heap<int>
    {
    public:
      static constexpr bool reliable = true;

      class color_ref
      {
      public:
        explicit color_ref(int* c = nullptr) : c_(c) {}
        // A null pointer stands for a state not in the map; color and paint must not be called on
        // it.
        bool is_white() const { return !c_; }
        int color() const { return *c_; }
        void paint(int c) { *c_ = c; }

      private:
        int* c_;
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
        insert(s, BLUE);
      }

      // Keeps the state, which stays a key of the map, whereas the bit-state heap keeps only bits
      // and gives states back.
      void forget(const state*) {}
    };

    // Two bits per hash slot: states that share one share their colour.
    class bsh_magic_search_heap
    {
    public:
      static constexpr int has_state_count = 0;
      // Two states in one slot share a colour, so a state may look visited when it is not and an
      // accepting cycle may be missed.
      static constexpr bool reliable = false;

      class color_ref
      {
      public:
        explicit color_ref(bit_state_table::slot s) : s_(s) {}
        bool is_white() const { return s_.get() == WHITE; }
        int color() const { return s_.get(); }
        void paint(int c) { s_.set(c); }

      private:
        bit_state_table::slot s_;
      };

      explicit bsh_magic_search_heap(std::size_t size) : table(size) {}

      color_ref
      get_color_ref(const state*& s)
      {
        return color_ref(table.slot_of(s));
      }

      void
      insert_blue(const state* s)
      {
        color_ref cr = get_color_ref(s);
        // blue_dfs inserts only after is_white on the same slot, so this holds there.
        assert(cr.is_white());
        cr.paint(BLUE);
      }

      // The search owns the states on its stacks.
      void forget(const state* s) { s->release(); }

      bool
      has_been_visited(const state* s) const
      {
        return table.slot_of(s).get() != WHITE;
      }

    private:
      bit_state_table table;
    };

    template <class Heap>
    class magic_search_ final : public ndfs_search
    {
    public:
      template <class... HeapArgs>
      magic_search_(const tgba* a, option_values o, HeapArgs... args)
        : ndfs_search(a, std::move(o)), heap(args...)
      {
        // The red search looks for one cycle through a single accepting transition, which covers
        // just one condition.
        assert(a->number_of_acceptance_conditions() <= 1);
      }

      // States still on the stacks go through the heap's forget, so the bit-state variant gives
      // them back.
      ~magic_search_() override { forget_stacks(heap); }

      bool is_reliable() const override { return Heap::reliable; }

      emptiness_check_result*
      check() override
      {
        // The heap's insertion and both searches are handed to resume_or_start as callbacks.
        bool found = resume_or_start(
          heap, [this](const state* s) { heap.insert_blue(s); },
          [this] { return red_dfs(); }, [this] { return blue_dfs(); });
        return found ? new_result() : nullptr;
      }

      std::ostream&
      write_statistics(std::ostream& os) const override
      {
        return write_counts_and_counterexample(os);
      }

      const Heap& get_heap() const { return heap; }

    private:
      emptiness_check_result*
      new_result() const
      {
        return new resumable_result<magic_search_, Heap>(*this, options_);
      }

      // Starts a red search towards the state to, on the transition t
      // whose destination has the colour c.
      bool
      start_red(const state* to, typename Heap::color_ref& c,
                const successor& t)
      {
        // target is the blue state the red search must return to; it stays on the blue stack.
        target = to;
        // Painting before the search stops this state from starting a second red search, since RED
        // is never repainted.
        c.paint(RED);
        push_item(st_red, t.s, t.label, t.acc);
        return red_dfs();
      }

      bool
      blue_dfs()
      {
        while (!st_blue.empty())
          {
            stack_entry& f = st_blue.front();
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
                else if (accepting(t.acc) && c.color() != RED)
                  {
                    if (start_red(f.s, c, t))
                      return true;
                  }
                else
                  {
                    heap.forget(t.s);
                  }
                continue;
              }
            // The fields are copied before pop_item, since f refers into the stack.
            const state* s = f.s;
            bdd label = f.label;
            bdd acc = f.acc;
            pop_item(st_blue);
            typename Heap::color_ref c = heap.get_color_ref(s);
            assert(!c.is_white());
            // After the pop, the transition from the new top to s starts a red search from s back
            // to that top if it is accepting and s is not red; the root has no incoming
            // transition, so an empty stack skips it.
            if (!st_blue.empty() && accepting(acc) && c.color() != RED)
              {
                if (start_red(st_blue.front().s, c, {s, label, acc}))
                  return true;
              }
            else
              {
                heap.forget(s);
              }
          }
        return false;
      }

      bool
      red_dfs()
      {
        assert(!st_red.empty());
        // If the accepting transition's destination is target itself, the transition is a
        // self-loop and already a cycle.
        if (target->compare(st_red.front().s) == 0)
          return true;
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
            if (c.is_white())
              {
                // In no heap: nobody else holds it.
                t.s->release();
              }
            else if (c.color() == BLUE)
              {
                // Painting before pushing means each state enters a red search at most once over
                // all red searches.
                c.paint(RED);
                push_item(st_red, t.s, t.label, t.acc);
                // Reaching target closes a cycle through the accepting transition.
                if (target->compare(t.s) == 0)
                  return true;
              }
            else
              {
                heap.forget(t.s);
              }
          }
        return false;
      }

      Heap heap;
      // The state the current red search must reach.
      const state* target = nullptr;
    };
  }

  emptiness_check*
  new_magic_search(const tgba* a, option_values o)
  {
    // A nonzero bsh size picks the bit-state heap; zero keeps every state.
    std::size_t size = bit_state_table_size(o);
    if (size)
      return new magic_search_<bsh_magic_search_heap>(a, std::move(o), size);
    return new magic_search_<explicit_magic_search_heap>(a, std::move(o));
  }
}
