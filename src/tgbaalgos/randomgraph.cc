/*
 * Builds a random automaton outward from state 0. Each queued state draws its number of successors
 * and picks that many distinct destinations by a partial shuffle of state_randomizer. If none of
 * its picks was new, it takes one still-unreached state, so the queue cannot empty while unreached
 * states remain. ranked_set holds the unreached states so that one can be drawn uniformly by rank.
 * Each transition gets a random full valuation and a random set of acceptance minterms.
 */
#include "tgbaalgos/randomgraph.hh"

#include "misc/random.hh"
#include "parser/environment.hh"
#include "tgba/bdddict.hh"
#include "tgbaalgos/copying.hh"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numeric>
#include <queue>
#include <string>
#include <vector>

namespace vesk
{
  namespace
  {
    std::string
    numbered_state_name(int n)
    {
      return "S" + std::to_string(n);
    }

    // A set of the numbers 0 .. n-1 that finds its j-th smallest member in
    // logarithmic time (a Fenwick tree of presence counts).
    class ranked_set
    {
    public:
      // tree_ is 1-based, so member i is counted at index i+1; top_ is the largest power of two
      // not above n, the first stride of the descent in nth (n = 5 gives 4).
      explicit ranked_set(int n) : tree_(n + 1, 0), present_(n, false)
      {
        top_ = 1;
        while (top_ * 2 <= n)
          top_ *= 2;
      }

      bool empty() const { return size_ == 0; }
      int size() const { return size_; }
      bool contains(int i) const { return present_[i]; }

      void
      insert(int i)
      {
        assert(!present_[i]);
        present_[i] = true;
        ++size_;
        add(i, 1);
      }

      void
      erase(int i)
      {
        assert(present_[i]);
        present_[i] = false;
        --size_;
        add(i, -1);
      }

      // The member of rank j (0 for the smallest).
      int
      nth(int j) const
      {
        assert(j >= 0 && j < size_);
        int pos = 0;
        int left = j;
        // Descends by halving strides to the largest pos whose prefix count does not exceed j; the
        // member sought is then at pos. With members {1, 3} and n = 4, tree_ is [0,0,1,0,2]; for j
        // = 1, stride 4 is skipped (2 > 1), stride 2 moves pos to 2 with left 0, and stride 1
        // moves it to 3 since tree_[3] is 0, giving 3.
        for (int step = top_; step > 0; step /= 2)
          if (pos + step < static_cast<int>(tree_.size())
              && tree_[pos + step] <= left)
            {
              pos += step;
              left -= tree_[pos];
            }
        return pos;
      }

    private:
      void
      add(int i, int delta)
      {
        // k & -k is the lowest set bit of k; adding it climbs to every node whose range covers i.
        for (int k = i + 1; k < static_cast<int>(tree_.size()); k += k & -k)
          tree_[k] += delta;
      }

      std::vector<int> tree_;
      std::vector<bool> present_;
      int size_ = 0;
      int top_;
    };

    // What every transition draws from.
    struct transition_draws
    {
      std::vector<int> props;
      float prop_probability;
      std::vector<bdd> acceptance;
      float acc_probability;
    };

    // A full valuation of the propositions, 32 draws to a cube, the first
    // draw of a chunk on its first variable (the highest bit).
    bdd
    random_condition(transition_draws& draws)
    {
      bdd res = bddtrue;
      std::size_t count = draws.props.size();
      // Cubes are built 32 variables at a time so that one chunk's bits fit the int handed to
      // bdd_ibuildcube; 40 propositions give cubes of 32 and 8 variables, and no proposition
      // leaves bddtrue.
      for (std::size_t start = 0; start < count; start += 32)
        {
          int width = static_cast<int>(std::min<std::size_t>(32, count - start));
          std::uint32_t bits = 0;
          for (int i = 0; i < width; ++i)
            {
              bool positive = draws.prop_probability > random_unit();
              bits = (bits << 1) | (positive ? 1u : 0u);
            }
          res &= bdd_ibuildcube(static_cast<int>(bits), width,
                                draws.props.data() + start);
        }
      return res;
    }

    void
    add_random_transition(tgba_explicit_string* aut,
                          state_explicit_string* src,
                          const state_explicit_string* dst,
                          transition_draws& draws)
    {
      bdd cond = random_condition(draws);
      bdd acc = bddfalse;
      for (const bdd& a : draws.acceptance)
        if (draws.acc_probability > random_unit())
          acc |= a;
      explicit_transition& t = aut->append_transition(src, dst);
      set_copied_condition(aut, t, cond);
      aut->add_acceptance_conditions(t, acc);
    }

    // The minterms of conditions "a0", "a1", ... registered for aut.
    std::vector<bdd>
    acceptance_minterms(tgba_explicit_string* aut, int acc,
                        ltl::environment* env)
    {
      std::vector<bdd> res;
      bdd neg = bddtrue;
      bdd_dict* dict = aut->get_dict();
      for (int i = 0; i < acc; ++i)
        {
          assert(env != nullptr);
          ltl::formula* f = env->lookup("a" + std::to_string(i));
          assert(f != nullptr);
          int v = dict->claim_acceptance_var(f, aut);
          aut->introduce_acceptance_condition(f);
          neg &= bdd_nithvar(v);
          res.push_back(bdd_ithvar(v));
        }
      // bdd_exist removes x's own variable from neg, so each result asserts its variable and
      // negates every other one: with two conditions, a0 & !a1 and a1 & !a0.
      for (bdd& x : res)
        x &= bdd_exist(neg, x);
      return res;
    }

    // The number of successors: one more than a normal draw, redrawn
    // until its truncation lies within 0 and n-1.
    int
    successor_draw(int n, double mean, double sd)
    {
      double r;
      // The draw is redrawn rather than clamped. With d = 0 the mean and deviation are 0, so every
      // state gets k = 0 and one transition; with d = 1, r is always n-1, so every state gets n
      // successors.
      do
        r = random_normal() * sd + mean;
      while (!(r >= 0 && r < n));
      return static_cast<int>(r);
    }
  }

  tgba_explicit_string*
  random_automaton(int n, float d, const ltl::proposition_set* ap,
                   bdd_dict* dict, int acc, float a, float t,
                   ltl::environment* env)
  {
    assert(n > 0);
    assert(d >= 0 && d <= 1);
    auto* res = new tgba_explicit_string(dict);

    transition_draws draws{{}, t, {}, a};
    for (const ltl::atomic_prop* p : *ap)
      draws.props.push_back(dict->claim_proposition_var(p, res));
    draws.acceptance = acceptance_minterms(res, acc, env);

    std::vector<state_explicit_string*> states(n);
    // A min-heap: among the queued states, the smallest number is expanded first.
    std::priority_queue<int, std::vector<int>, std::greater<int>>
      nodes_to_process;
    ranked_set unreachable_nodes(n);
    states[0] = res->intern_state(numbered_state_name(0));
    nodes_to_process.push(0);
    for (int i = 1; i < n; ++i)
      {
        states[i] = res->intern_state(numbered_state_name(i));
        unreachable_nodes.insert(i);
      }
    // It stays a permutation of 0 .. n-1. Each pick swaps the chosen entry past m, so one state's
    // destinations are distinct, and the shuffled order carries over to the next state.
    std::vector<int> state_randomizer(n);
    std::iota(state_randomizer.begin(), state_randomizer.end(), 0);

    double mean = (n - 1) * static_cast<double>(d);
    double sd = std::sqrt((1 - static_cast<double>(d)) * mean);
    auto reach = [&](int u) {
      unreachable_nodes.erase(u);
      nodes_to_process.push(u);
    };

    while (!nodes_to_process.empty())
      {
        int s = nodes_to_process.top();
        nodes_to_process.pop();
        state_explicit_string* source = states[s];
        int k = successor_draw(n, mean, sd);
        int m = n;
        bool reached_new = false;
        for (int i = k; i >= 0; --i)
          {
            // The forced pick cannot repeat an earlier destination of this state, because any
            // unreached state picked earlier would have set reached_new.
            if (i == 0 && !reached_new && !unreachable_nodes.empty())
              {
                // No new state yet: the last transition takes an
                // unreached one, so that every state ends up reachable.
                int j = random_below(unreachable_nodes.size());
                int u = unreachable_nodes.nth(j);
                add_random_transition(res, source, states[u], draws);
                reach(u);
                break;
              }
            int j = random_below(m);
            int dest = state_randomizer[j];
            std::swap(state_randomizer[j], state_randomizer[m - 1]);
            add_random_transition(res, source, states[dest], draws);
            if (unreachable_nodes.contains(dest))
              {
                reach(dest);
                reached_new = true;
              }
            --m;
          }
        const auto* src = &source->transitions();
        assert(!src->empty());
      }
    assert(unreachable_nodes.empty());
    return res;
  }
}
