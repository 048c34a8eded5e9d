/*
 * Searches for an accepting cycle with the optimised Tau03 scheme. The blue search inserts each
 * new state as cyan with the current path weight, which holds the conditions taken along the blue
 * stack. A transition back to a cyan state combines the weight gained since then with the
 * accumulated sets, so a closed cycle is judged at once. Forward steps into visited states and
 * backtracks both push conditions into their target and start red searches, which also test cyan
 * states; the constructor's options switch these refinements.
 */
#include "tgbaalgos/tau03opt.hh"

#include "tgba/state.hh"
#include "tgba/succiter.hh"
#include "tgba/tgba.hh"
#include "tgbaalgos/ndfs_heap.hh"
#include "tgbaalgos/ndfs_result.hh"
#include "tgbaalgos/ndfs_search.hh"
#include "tgbaalgos/weight.hh"

#include <cassert>
#include <ostream>
#include <utility>
#include <vector>

namespace vesk
{
  namespace
  {
    enum tau03_opt_color { WHITE = 0, CYAN = 1, BLUE = 2 };

    struct tau03_opt_blue_entry
    {
      int color;
      bdd accumulated;
    };

    struct tau03_opt_cyan_entry
    {
      weight w;
      bdd accumulated;
    };

    // The states on the blue stack (cyan), each with the path weight
    // when it was reached, and the states the blue search left (blue).
    // Both keep the conditions accumulated in each state.
    class explicit_tau03_opt_search_heap
      : public explicit_cyan_blue_heap<tau03_opt_blue_entry,
                                       tau03_opt_cyan_entry>
    {
    public:
      class color_ref
      {
      public:
        explicit color_ref(entry_ref r) : r_(r) {}

        bool is_white() const { return r_.is_white(); }
        bool is_cyan() const { return r_.is_cyan(); }

        const bdd& accumulated() const { return accumulated_ref(); }
        void accumulate(const bdd& acc) { accumulated_ref() |= acc; }

        const weight&
        weight_of() const
        {
          assert(is_cyan());
          return r_.cyan_entry().w;
        }

        // A cyan state turns blue with what it accumulated; the handle
        // follows it.
        void
        paint(int c)
        {
          if (!r_.is_cyan())
            {
              assert(!is_white());
              r_.blue_entry().color = c;
              return;
            }
          auto [p, i] = r_.paint_blue({c, r_.cyan_entry().accumulated});
          assert(p.second);
          assert(i == 1);
        }

      private:
        bdd&
        accumulated_ref() const
        {
          assert(!is_white());
          return is_cyan() ? r_.cyan_entry().accumulated
                           : r_.blue_entry().accumulated;
        }

        entry_ref r_;
      };

      // s becomes the heap's own copy when the heap holds it.
      color_ref
      get_color_ref(const state*& s)
      {
        return color_ref(find(s));
      }

      // s, not visited yet, turns cyan, reached with path weight w.
      void
      insert_cyan(const state* s, const weight& w)
      {
        const cyan_map& hc = cyan_states();
        const blue_map& h = blue_states();
        assert(hc.find(s) == hc.end() && h.find(s) == h.end());
        explicit_cyan_blue_heap::insert_cyan(s, {w, bddfalse});
      }
    };

    template <class Heap>
    class tau03_opt_search final : public ndfs_search
    {
    public:
      tau03_opt_search(const tgba* a, option_values o)
        : ndfs_search(a, std::move(o)),
          path_weight(a->negated_acceptance_conditions())
      {
        condstack_on = options_.value_or("condstack", 0) != 0;
        ordering_on = condstack_on && options_.value_or("ordering", 0) != 0;
        weights_on = options_.value_or("weights", 1) != 0;
        redweights_on = weights_on && options_.value_or("redweights", 1) != 0;
        // Splits all_cond into disjoint pieces: bdd_satone picks one satisfying cube, which is
        // then removed from x, until nothing remains. The pieces keep the order in which satone
        // yields them.
        if (ordering_on)
          for (bdd x = all_cond; x != bddfalse;)
            {
              bdd c = bdd_satone(x);
              ordered_conds.push_back(c);
              x = bdd_apply(x, c, bddop_diff);
            }
      }

      ~tau03_opt_search() override { delete_iterators(); }

      emptiness_check_result*
      check() override
      {
        if (start_once(
              [this](const state* s) { heap.insert_cyan(s, path_weight); },
              [this] { return blue_dfs(); }))
          return new ndfs_result<tau03_opt_search, Heap>(*this);
        return nullptr;
      }

      std::ostream&
      write_statistics(std::ostream& os) const override
      {
        return write_search_counts(os);
      }

      const Heap& get_heap() const { return heap; }

    private:
      using color_ref = typename Heap::color_ref;

      // The union of the longest prefix of the fixed order whose
      // conditions all lie in x.
      bdd
      ordered_prefix(const bdd& x) const
      {
        // Stops at the first piece that misses x: with the order A, B, C and x = A | C, only A is
        // kept.
        bdd r = bddfalse;
        for (const bdd& c: ordered_conds)
          {
            if ((x & c) == bddfalse)
              break;
            r |= c;
          }
        return r;
      }

      // What a set accumulated into a state is cut down to.
      bdd
      cut(const bdd& x) const
      {
        return ordering_on ? ordered_prefix(x) : x;
      }

      // The conditions of the blue path after the cyan state of c.
      bdd
      path_since(const color_ref& c) const
      {
        // The weight gained on the blue path since the cyan state was inserted.
        return path_weight.difference(c.weight_of());
      }

      bool
      blue_dfs()
      {
        while (!st_blue.empty())
          {
            stack_entry& f = st_blue.front();
            // done is read before forward_step advances the iterator, so each turn of the loop
            // runs exactly one of the two branches.
            bool done = f.it->done();
            if (!done && forward_step(f))
              return true;
            if (done && backtrack())
              return true;
          }
        return false;
      }

      bool
      forward_step(stack_entry& f)
      {
        successor t = take_successor(f);
        const state* s_prime = t.s;
        const bdd& label = t.label;
        const bdd& acc = t.acc;
        color_ref c_prime = heap.get_color_ref(s_prime);
        if (c_prime.is_white())
          {
            // The weight takes in the entering transition's conditions before the state is
            // inserted; backtrack removes them when the state leaves the stack.
            if (weights_on)
              path_weight.add(acc);
            add_state();
            heap.insert_cyan(s_prime, path_weight);
            push_item(st_blue, s_prime, label, acc);
            return false;
          }
        const state* s = f.s;
        color_ref c = heap.get_color_ref(s);
        assert(!c.is_white());
        if (c_prime.is_cyan())
          {
            // s_prime is on the blue stack, so the path after it, s's set, the closing transition
            // and s_prime's set together form a cycle. If their union is all_cond, s_prime
            // receives all_cond and goes on the red stack before the search returns true.
            bdd w = path_since(c_prime);
            if ((w | c.accumulated() | acc | c_prime.accumulated()) == all_cond)
              {
                c_prime.accumulate(all_cond);
                push_item(st_red, s_prime, label, acc);
                return true;
              }
          }
        bdd propagated = acc | c.accumulated();
        // The state stores only the cut set, but the red search carries the full propagated one.
        bdd g = cut(propagated);
        if (holds(c_prime.accumulated(), g))
          return false;
        c_prime.accumulate(g);
        push_item(st_red, s_prime, label, acc);
        return red_dfs(propagated);
      }

      bool
      backtrack()
      {
        stack_entry& f = st_blue.front();
        const state* s = f.s;
        // Copied before pop_item removes the entry f refers to.
        bdd label = f.label;
        bdd acc = f.acc;
        pop_item(st_blue);
        if (weights_on)
          path_weight.remove(acc);
        color_ref c_prime = heap.get_color_ref(s);
        assert(!c_prime.is_white());
        c_prime.paint(BLUE);
        // The initial state has no parent to propagate into, so the blue search ends here.
        if (st_blue.empty())
          return false;
        const state* top = st_blue.front().s;
        color_ref c = heap.get_color_ref(top);
        assert(!c.is_white());
        // Propagates from the parent, now on top, into s along the transition that reached s,
        // whose conditions the popped entry carried.
        bdd propagated = acc | c.accumulated();
        bdd g = cut(propagated);
        if (holds(c_prime.accumulated(), g))
          return false;
        c_prime.accumulate(g);
        push_item(st_red, s, label, acc);
        return red_dfs(propagated);
      }

      bool
      red_dfs(bdd propagated)
      {
        assert(!st_red.empty());
        // The conditions each red push added, and the depth it was made at.
        std::vector<std::pair<bdd, int>> condition_stack{{bddfalse, 0}};
        // The sentinel {bddfalse, 0} pairs with the first red entry, which the caller pushed at
        // depth 1; the sentinel leaves when depth reaches 0.
        int depth = 1;
        while (!st_red.empty())
          {
            stack_entry& g = st_red.front();
            if (g.it->done())
              {
                pop_item(st_red);
                --depth;
                // A frame whose push added conditions is leaving, so those conditions are dropped
                // from propagated. E.g. a push at depth 1 that adds B records (B, 1); when that
                // frame pops, depth falls from 2 to 1 and B is removed.
                if (depth == condition_stack.back().second)
                  {
                    propagated &= !condition_stack.back().first;
                    condition_stack.pop_back();
                  }
                continue;
              }
            successor t = take_successor(g);
            const state* s2 = t.s;
            const bdd& label = t.label;
            const bdd& acc = t.acc;
            color_ref c2 = heap.get_color_ref(s2);
            if (c2.is_white())
              {
                s2->release();
                continue;
              }
            if (c2.is_cyan())
              {
                // Without redweights, only the sets and this transition count toward a cycle
                // through the cyan state.
                bdd w = redweights_on ? path_since(c2) : bddfalse;
                if ((w | c2.accumulated() | acc | propagated) == all_cond)
                  {
                    c2.accumulate(all_cond);
                    push_item(st_red, s2, label, acc);
                    // Returns with the red stack left as it is.
                    return true;
                  }
              }
            bdd x;
            // The set given to c2 is an ordered prefix of what c2 would then hold; with condstack
            // alone it is propagated plus this transition's conditions, otherwise propagated
            // alone.
            if (ordering_on)
              x = ordered_prefix(c2.accumulated() | propagated | acc);
            else if (condstack_on)
              x = propagated | acc;
            else
              x = propagated;
            if (holds(c2.accumulated(), x))
              continue;
            c2.accumulate(x);
            push_item(st_red, s2, label, acc);
            if (condstack_on)
              {
                bdd old = propagated;
                propagated |= acc;
                // Records only the conditions acc really added, with the depth of this push, so
                // the pop at that depth removes exactly those.
                condition_stack.emplace_back(propagated & !old, depth);
              }
            ++depth;
          }
        assert(depth == 0);
        assert(condition_stack.empty());
        return false;
      }

      weight path_weight;
      Heap heap;
      bool condstack_on;
      bool ordering_on;
      bool weights_on;
      bool redweights_on;
      std::vector<bdd> ordered_conds;
    };
  }

  emptiness_check*
  new_tau03_opt_search(const tgba* a, option_values o)
  {
    return new tau03_opt_search<explicit_tau03_opt_search_heap>(a,
                                                               std::move(o));
  }
}
