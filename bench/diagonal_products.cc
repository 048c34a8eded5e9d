// Products of an automaton with a copy of itself, the usual way to check
// that two automata accept the same words.  Automata built apart number
// their states alike, so every product state pairs equal ids: the
// diagonal.  Each benchmark explores, round after round, that product and
// the same one with the copy's ids shifted by one, and reports the time
// per state of each and the ratio of the two (diagonal over shifted), per
// round and measured in the same run, since a shared machine's slow
// spells take both runs of a round alike:
//
//   diagonal_N/seq/CHECK          a sequential check, default options;
//   diagonal_N/par/POLICY/THREADS the parallel check (reports silenced).
//
// The automaton: N states, i -> i+1 on p and i -> i+2 on !p (modulo N),
// one mark declared and none used, so no cycle accepts and the product of
// the two copies is N states in one strongly connected component.
// Counters: states, diagonal_ns/state and shifted_ns/state (medians of the
// rounds), ratio (median of the rounds' ratios), ratio_max.  The time is
// that of the check() call alone.  Rounds: VESK_BENCH_ROUNDS (3).

#include "measure.hh"
#include "policies.hh"

#include "fasttgba/acc_dict.hh"
#include "fasttgba/ap_dict.hh"
#include "fasttgba/cube.hh"
#include "fasttgba/fasttgba_explicit.hh"
#include "fasttgba/fasttgba_product.hh"
#include "fasttgba/markset.hh"
#include "fasttgbaalgos/ec/concurec/dead_share.hh"
#include "fasttgbaalgos/ec/ec.hh"
#include "fasttgbaalgos/ec/opt/opt_dijkstra_scc.hh"
#include "fasttgbaalgos/ec/opt/opt_tarjan_scc.hh"
#include "fasttgbaalgos/ec/unioncheck.hh"
#include "ltlast/atomic_prop.hh"
#include "ltlast/formula_holder.hh"
#include "parser/default_environment.hh"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
  using namespace vesk;
  using namespace vesk::bench;

  // i -> i+1 on p, i -> i+2 on !p, ids from first on.
  std::unique_ptr<fasttgbaexplicit>
  copy_of_graph(ap_dict& aps, acc_dict& accs, int p, int n, int first)
  {
    auto a = std::make_unique<fasttgbaexplicit>(aps, accs);
    for (int i = 0; i < n; ++i)
      a->make_state(first + i);
    cube on_p(aps);
    on_p.assign_true(p);
    cube off_p(aps);
    off_p.assign_false(p);
    for (int i = 0; i < n; ++i)
      {
        a->make_transition(first + i, first + (i + 1) % n, on_p,
                           markset(accs));
        a->make_transition(first + i, first + (i + 2) % n, off_p,
                           markset(accs));
      }
    return a;
  }

  // The two copies of the left automaton: numbered alike, and shifted.
  struct diagonal_family
  {
    ap_dict aps;
    acc_dict accs;
    std::unique_ptr<fasttgbaexplicit> left;
    std::unique_ptr<fasttgbaexplicit> same_ids;
    std::unique_ptr<fasttgbaexplicit> shifted_ids;
    std::unique_ptr<fasttgba_product> diagonal;
    std::unique_ptr<fasttgba_product> shifted;

    explicit diagonal_family(int n)
    {
      ltl::formula_holder p(
        ltl::default_environment::singleton().lookup("p"));
      int prop = aps.proposition_id(
        dynamic_cast<const ltl::atomic_prop*>(p.get()));
      // A declared mark that no transition carries: no cycle accepts.
      accs.register_name("m0");
      left = copy_of_graph(aps, accs, prop, n, 0);
      same_ids = copy_of_graph(aps, accs, prop, n, 0);
      shifted_ids = copy_of_graph(aps, accs, prop, n, 1);
      diagonal = std::make_unique<fasttgba_product>(left.get(), same_ids.get());
      shifted =
        std::make_unique<fasttgba_product>(left.get(), shifted_ids.get());
    }
  };

  // The family in use; building the next one drops it.
  int current_size = 0;
  std::unique_ptr<diagonal_family> current;

  diagonal_family&
  family_of_size(int n)
  {
    if (n != current_size)
      {
        current.reset();
        current = std::make_unique<diagonal_family>(n);
        current_size = n;
        // The family refers to formulas, whose tables are function-local
        // statics made after this file's globals: drop it before they go.
        static const int dropped_at_exit =
          std::atexit([] { current.reset(); });
        (void) dropped_at_exit;
      }
    return *current;
  }

  // One check of an automaton.
  using runner = std::function<timed_answer(const fasttgba*)>;

  template <typename C, typename... Extra>
  runner
  sequential(Extra... extra)
  {
    return [=](const fasttgba* a) {
      simple_instance_factory f(a);
      C c(&f, "", extra...);
      return timed_check(c);
    };
  }

  runner
  parallel(int policy, int threads)
  {
    return [=](const fasttgba* a) {
      simple_instance_factory f(a);
      silenced quiet;
      dead_share c(&f, threads, static_cast<thread_policy>(policy));
      return timed_check(c);
    };
  }

  double
  median(std::vector<double> v)
  {
    std::sort(v.begin(), v.end());
    std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
  }

  int
  rounds()
  {
    const char* r = std::getenv("VESK_BENCH_ROUNDS");
    int n = r ? std::atoi(r) : 3;
    return n > 0 ? n : 3;
  }

  void
  measure(benchmark::State& bs, int n, const runner& run)
  {
    diagonal_family& f = family_of_size(n);
    std::vector<double> diagonal, shifted, ratios;
    for (auto _ : bs)
      {
        // Each round starts with the other form: the run right after a
        // build or a previous check is often the slower.
        bool diagonal_first = diagonal.size() % 2 == 0;
        timed_answer first = run(diagonal_first ? f.diagonal.get()
                                           : f.shifted.get());
        timed_answer second = run(diagonal_first ? f.shifted.get()
                                            : f.diagonal.get());
        const timed_answer& d = diagonal_first ? first : second;
        const timed_answer& s = diagonal_first ? second : first;
        if (d.nonempty || s.nonempty)
          throw std::logic_error("no cycle of the diagonal family accepts");
        diagonal.push_back(d.seconds);
        shifted.push_back(s.seconds);
        ratios.push_back(d.seconds / s.seconds);
        bs.SetIterationTime(d.seconds + s.seconds);
      }
    double states = n;
    bs.counters["states"] = states;
    bs.counters["diagonal_ns/state"] = median(diagonal) * 1e9 / states;
    bs.counters["shifted_ns/state"] = median(shifted) * 1e9 / states;
    bs.counters["ratio"] = median(ratios);
    bs.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
  }

  void
  add(const std::string& name, int n, runner run)
  {
    benchmark::RegisterBenchmark(name.c_str(),
                                 [n, run](benchmark::State& bs) {
                                   measure(bs, n, run);
                                 })
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(rounds());
  }

  int registered = [] {
    for (int n : {100000, 1000000})
      {
        std::string base = "diagonal_" + std::to_string(n) + "/";
        add(base + "seq/opt_dijkstra_ec", n,
            sequential<opt_dijkstra_ec>(false, 0));
        add(base + "seq/opt_tarjan_ec", n, sequential<opt_tarjan_ec>(false, 0));
        add(base + "seq/unioncheck", n, sequential<unioncheck>());
        add(base + "seq/opt_ndfs", n, sequential<counted_ndfs>(false, 0));
        for (int p : {FULL_DIJKSTRA_EC, FULL_TARJAN_EC})
          for (int threads : {1, 2, 8})
            add(base + "par/" + policy_names[p] + "/"
                  + std::to_string(threads),
                n, parallel(p, threads));
      }
    return 0;
  }();
}
