#include "tgbaalgos/tau03opt.hh"

#include "tgba/state.hh"
#include "tgba/succiter.hh"
#include "tgba/tgba.hh"
#include "tgbaalgos/heldstates.hh"
#include "tgbaalgos/ndfs_result.hh"
#include "tgbaalgos/ndfs_search.hh"
#include "tgbaalgos/weight.hh"

#include <cassert>
#include <ostream>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vesk
{
  namespace
  {
    enum tau03_opt_color { WHITE = 0, CYAN = 1, BLUE = 2 };

    // The states on the blue stack (cyan), each with the path weight
    // when it was reached, and the states the blue search left (blue).
    // Both keep the conditions accumulated in each state.
    class explicit_tau03_opt_search_heap
    {
    public:
      static constexpr int has_state_count = 1;

      struct blue_entry
      {
        int color;
        bdd accumulated;
      };

      struct cyan_entry
      {
        weight w;
        bdd accumulated;
      };

      using blue_map = std::unordered_map<const state*, blue_entry,
                                          state_hash_functor,
                                          state_equal_functor>;
      using cyan_map = std::unordered_map<const state*, cyan_entry,
                                          state_hash_functor,
                                          state_equal_functor>;

      class color_ref
      {
      public:
        color_ref(explicit_tau03_opt_search_heap& heap,
                  cyan_map::value_type* cyan)
          : heap_(&heap), cyan_(cyan), is_cyan_(true)
        {
        }
        explicit color_ref(explicit_tau03_opt_search_heap& heap,
                           blue_entry* blue = nullptr)
          : heap_(&heap), blue_(blue)
        {
        }

        bool is_white() const { return !is_cyan_ && !blue_; }
        bool is_cyan() const { return is_cyan_; }

        int
        color() const
        {
          if (is_cyan_)
            return CYAN;
          return blue_ ? blue_->color : WHITE;
        }

        const bdd&
        accumulated() const
        {
          assert(!is_white());
          return is_cyan_ ? cyan_->second.accumulated : blue_->accumulated;
        }

        void
        accumulate(const bdd& acc)
        {
          assert(!is_white());
          bdd& a = is_cyan_ ? cyan_->second.accumulated : blue_->accumulated;
          a |= acc;
        }

        const weight&
        weight_of() const
        {
          assert(is_cyan_);
          return cyan_->second.w;
        }

        // Moves a cyan state to the blue ones; the handle follows it.
        void
        paint(int c)
        {
          if (!is_cyan_)
            {
              assert(!is_white());
              blue_->color = c;
              return;
            }
          const state* s = cyan_->first;
          auto p = heap_->h.emplace(s, blue_entry{c, cyan_->second.accumulated});
          assert(p.second);
          [[maybe_unused]] std::size_t i = heap_->hc.erase(s);
          assert(i == 1);
          blue_ = &p.first->second;
          is_cyan_ = false;
        }

      private:
        explicit_tau03_opt_search_heap* heap_;
        // Elements of the maps stay in place when the maps grow.
        cyan_map::value_type* cyan_ = nullptr;
        blue_entry* blue_ = nullptr;
        bool is_cyan_ = false;
      };

      explicit_tau03_opt_search_heap() = default;
      explicit_tau03_opt_search_heap(const explicit_tau03_opt_search_heap&) =
        delete;
      explicit_tau03_opt_search_heap&
      operator=(const explicit_tau03_opt_search_heap&) = delete;

      ~explicit_tau03_opt_search_heap()
      {
        release_states(hc);
        release_states(h);
      }

      // s becomes the heap's own copy when the heap holds it.
      color_ref
      get_color_ref(const state*& s)
      {
        if (auto i = find_held(hc, s); i != hc.end())
          return color_ref(*this, &*i);
        auto j = find_held(h, s);
        return color_ref(*this, j == h.end() ? nullptr : &j->second);
      }

      void
      insert_cyan(const state* s, const weight& w)
      {
        assert(hc.find(s) == hc.end() && h.find(s) == h.end());
        hc.emplace(s, cyan_entry{w, bddfalse});
      }

      bool
      has_been_visited(const state* s) const
      {
        return hc.count(s) > 0 || h.count(s) > 0;
      }

      unsigned size() const { return h.size() + hc.size(); }

    private:
      blue_map h;
      cyan_map hc;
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
        return path_weight.difference(c.weight_of());
      }

      bool
      blue_dfs()
      {
        while (!st_blue.empty())
          {
            stack_entry& f = st_blue.front();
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
            bdd w = path_since(c_prime);
            if ((w | c.accumulated() | acc | c_prime.accumulated()) == all_cond)
              {
                c_prime.accumulate(all_cond);
                push_item(st_red, s_prime, label, acc);
                return true;
              }
          }
        bdd propagated = acc | c.accumulated();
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
        bdd label = f.label;
        bdd acc = f.acc;
        pop_item(st_blue);
        if (weights_on)
          path_weight.remove(acc);
        color_ref c_prime = heap.get_color_ref(s);
        assert(!c_prime.is_white());
        c_prime.paint(BLUE);
        if (st_blue.empty())
          return false;
        const state* top = st_blue.front().s;
        color_ref c = heap.get_color_ref(top);
        assert(!c.is_white());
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
        int depth = 1;
        while (!st_red.empty())
          {
            stack_entry& g = st_red.front();
            if (g.it->done())
              {
                pop_item(st_red);
                --depth;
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
                bdd w = redweights_on ? path_since(c2) : bddfalse;
                if ((w | c2.accumulated() | acc | propagated) == all_cond)
                  {
                    c2.accumulate(all_cond);
                    push_item(st_red, s2, label, acc);
                    return true;
                  }
              }
            bdd x;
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
