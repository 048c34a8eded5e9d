// Breadth-first exploration of synchronised products: two explicit
// automata of growing size, and a Kripke grid with a small automaton.
// items_per_second is the number of product states explored per second.

#include "kripke/kripkeexplicit.hh"
#include "ltlast/allnodes.hh"
#include "parser/default_environment.hh"
#include "tgba/bdddict.hh"
#include "tgba/tgbaexplicit.hh"
#include "tgba/tgbaproduct.hh"
#include "tgbaalgos/reachiter.hh"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace
{
  using namespace vesk;

  ltl::formula*
  prop(const std::string& name)
  {
    return ltl::default_environment::singleton().lookup(name);
  }

  bdd
  claimed(bdd_dict& d, const std::string& name, const void* owner)
  {
    ltl::formula* f = prop(name);
    int v = d.claim_proposition_var(f, owner);
    f->release();
    return bdd_ithvar(v);
  }

  // n states in a ring over a and b, with chords of a stride depending on
  // seed, so that the product of two such rings reaches most pairs.  The
  // ring transitions carry the acceptance condition acc.
  std::unique_ptr<tgba_explicit_number>
  ring(bdd_dict& d, int n, int seed, const std::string& acc)
  {
    auto aut = std::make_unique<tgba_explicit_number>(&d);
    bdd a = claimed(d, "a", aut.get());
    bdd b = claimed(d, "b", aut.get());
    for (int i = 0; i < n; ++i)
      {
        auto& step = aut->append_transition(i, (i + 1) % n);
        aut->conjoin_condition(step, a | b);
        aut->mark_transition_acceptance(step, prop(acc));
        auto& chord = aut->append_transition(i, (i * seed + 1) % n);
        aut->conjoin_condition(chord, (!a) | b);
        auto& stay = aut->append_transition(i, i);
        aut->conjoin_condition(stay, !b);
      }
    return aut;
  }

  // Counts the states of a breadth-first traversal.
  class counter final : public tgba_reachable_iterator_breadth_first
  {
  public:
    using tgba_reachable_iterator_breadth_first::
      tgba_reachable_iterator_breadth_first;

    void
    on_state(const state*, int, tgba_succ_iterator*) override
    {
      ++states;
    }

    std::size_t states = 0;
  };

  std::size_t
  explore(const tgba* a)
  {
    counter c(a);
    c.traverse();
    return c.states;
  }

  void
  explicit_product(benchmark::State& bs)
  {
    const int n = bs.range(0);
    bdd_dict d;
    auto left = ring(d, n, 3, "f");
    auto right = ring(d, n, 5, "g");
    std::size_t states = 0;
    for (auto _ : bs)
      {
        tgba_product p(left.get(), right.get());
        states = explore(&p);
      }
    bs.counters["states"] = states;
    bs.SetItemsProcessed(bs.iterations() * states);
  }

  // An n x n torus whose cell (x, y) reads a when x is even and b when y
  // is even, stepping right or down, against a three-state automaton.
  void
  kripke_grid_product(benchmark::State& bs)
  {
    const int n = bs.range(0);
    bdd_dict d;
    kripke_explicit grid(&d);
    auto name = [n](int x, int y) {
      return std::to_string((x + n) % n) + "," + std::to_string((y + n) % n);
    };
    for (int x = 0; x < n; ++x)
      for (int y = 0; y < n; ++y)
        {
          grid.add_state(name(x, y));
          bdd a = claimed(d, "a", &grid);
          bdd b = claimed(d, "b", &grid);
          grid.add_condition((x % 2 ? !a : a) & (y % 2 ? !b : b),
                             name(x, y));
        }
    for (int x = 0; x < n; ++x)
      for (int y = 0; y < n; ++y)
        {
          grid.add_transition(name(x, y), name(x + 1, y));
          grid.add_transition(name(x, y), name(x, y + 1));
        }
    auto aut = ring(d, 3, 2, "f");
    std::size_t states = 0;
    for (auto _ : bs)
      {
        tgba_product p(aut.get(), &grid);
        states = explore(&p);
      }
    bs.counters["states"] = states;
    bs.SetItemsProcessed(bs.iterations() * states);
  }
}

// The ranges end just past the largest size explored in under a second on
// the development machine (256 for both).
BENCHMARK(explicit_product)->RangeMultiplier(2)->Range(16, 512)
  ->Unit(benchmark::kMillisecond);
BENCHMARK(kripke_grid_product)->RangeMultiplier(2)->Range(8, 512)
  ->Unit(benchmark::kMillisecond);
