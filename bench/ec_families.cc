// The fast emptiness checks on the families of fast_families.hh, one run
// of one check per benchmark, for bench/spin_comparison.sh, which runs each
// benchmark in a process of its own beside Spin on the same products:
//
//   FAMILY/seq/CHECK          a sequential check with its default options;
//   FAMILY/par/POLICY/THREADS the parallel check (its reports silenced).
//
// FAMILY is counters_{wrap,saturate}_PROPERTY_NxK (the counters times the
// automaton of the negated property), layered_1e6, giant_1e5, giant_1e6
// or giant_1e6_rare.  Counters: the states entered and transitions explored
// (sequential checks that count them), states/s, delta_MiB (peak resident
// size of the process minus its resident size just before the search),
// bytes/state (delta over states) and nonempty.  The time is that of the
// check() call alone, without the check's construction and destruction.

#include "fast_families.hh"
#include "measure.hh"
#include "policies.hh"

#include "fasttgbaalgos/ec/concurec/dead_share.hh"
#include "fasttgbaalgos/ec/ec.hh"
#include "fasttgbaalgos/ec/opt/opt_dijkstra_scc.hh"
#include "fasttgbaalgos/ec/opt/opt_tarjan_scc.hh"
#include "fasttgbaalgos/ec/unioncheck.hh"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
  using namespace vesk;
  using namespace vesk::bench;

  // The automaton a benchmark explores: a counter product, or an explicit
  // automaton with the one mark m0.
  struct family
  {
    std::unique_ptr<counter_product> counters;
    ap_dict aps;
    acc_dict accs;
    std::unique_ptr<fasttgbaexplicit> system;
    const fasttgba* explored = nullptr;
  };

  std::unique_ptr<family>
  counters_family(counter_params c, const std::string& property)
  {
    auto f = std::make_unique<family>();
    f->counters = std::make_unique<counter_product>(c, property);
    f->explored = f->counters->product.get();
    return f;
  }

  std::unique_ptr<family>
  explicit_family(
    const std::function<std::unique_ptr<fasttgbaexplicit>(ap_dict&,
                                                          acc_dict&)>& build)
  {
    auto f = std::make_unique<family>();
    f->accs.register_name("m0");
    f->system = build(f->aps, f->accs);
    f->explored = f->system.get();
    return f;
  }

  struct family_maker
  {
    std::string name;
    std::function<std::unique_ptr<family>()> build;
  };

  std::vector<family_maker>
  families()
  {
    std::vector<family_maker> res;
    for (const char* mode : {"wrap", "saturate"})
      for (const counter_property& p : counter_properties())
        for (int n : {5, 6, 7})
          {
            counter_params c{n, 10, std::string(mode) == "wrap"};
            std::string prop = p.name;
            res.push_back({std::string("counters_") + mode + "_" + prop + "_"
                             + std::to_string(n) + "x10",
                           [c, prop] { return counters_family(c, prop); }});
          }
    res.push_back({"layered_1e6", [] {
                     return explicit_family([](ap_dict& a, acc_dict& m) {
                       return layered_system(a, m, 1000000);
                     });
                   }});
    res.push_back({"giant_1e5", [] {
                     return explicit_family([](ap_dict& a, acc_dict& m) {
                       return giant_system(a, m, 100000, 0, 31);
                     });
                   }});
    res.push_back({"giant_1e6", [] {
                     return explicit_family([](ap_dict& a, acc_dict& m) {
                       return giant_system(a, m, 1000000, 0, 31);
                     });
                   }});
    res.push_back({"giant_1e6_rare", [] {
                     return explicit_family([](ap_dict& a, acc_dict& m) {
                       return giant_system(a, m, 1000000, 1, 31);
                     });
                   }});
    return res;
  }

  // The family in use; building the next one drops it.
  std::string current_name;
  std::unique_ptr<family> current;

  const fasttgba*
  family_named(const family_maker& m)
  {
    if (m.name != current_name)
      {
        current.reset();
        current = m.build();
        current_name = m.name;
        // The family refers to formulas and the BDD package, whose tables
        // are function-local statics made after this file's globals: drop
        // it before they go, not after.
        static const int dropped_at_exit =
          std::atexit([] { current.reset(); });
        (void) dropped_at_exit;
      }
    return current->explored;
  }

  struct outcome
  {
    bool nonempty = false;
    // What the check counted, 0 when it does not say.
    std::int64_t states = 0;
    std::int64_t transitions = 0;
    // As timed_check() measures them.
    double seconds = 0;
  };

  // Runs a check once on the factory.
  using runner = std::function<outcome(instance_automaton_factory*)>;

  template <typename C, typename... Extra>
  runner
  sequential(Extra... extra)
  {
    return [=](instance_automaton_factory* f) {
      C c(f, "", extra...);
      timed_answer t = timed_check(c);
      return outcome{t.nonempty, entered(c), explored(c), t.seconds};
    };
  }

  runner
  parallel(int policy, int threads)
  {
    return [=](instance_automaton_factory* f) {
      silenced quiet;
      dead_share c(f, threads, static_cast<thread_policy>(policy));
      timed_answer t = timed_check(c);
      return outcome{t.nonempty, 0, 0, t.seconds};
    };
  }

  void
  measure(benchmark::State& bs, const family_maker& m, const runner& run)
  {
    const fasttgba* a = family_named(m);
    simple_instance_factory f(a);
    double before = resident_bytes();
    outcome o;
    for (auto _ : bs)
      {
        o = run(&f);
        bs.SetIterationTime(o.seconds);
      }
    double delta = peak_rss_bytes() - before;
    double states = double(o.states);
    bs.counters["states"] = states;
    bs.counters["transitions"] = double(o.transitions);
    bs.counters["states/s"] =
      benchmark::Counter(states, benchmark::Counter::kIsRate);
    bs.counters["delta_MiB"] = delta / (1024.0 * 1024.0);
    bs.counters["bytes/state"] = states ? delta / states : 0.0;
    bs.counters["nonempty"] = o.nonempty;
  }

  void
  add(const std::string& name, const family_maker& m, runner run)
  {
    benchmark::RegisterBenchmark(name.c_str(),
                                 [m, run](benchmark::State& bs) {
                                   measure(bs, m, run);
                                 })
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(1);
  }

  // Each family's benchmarks are registered together, so that a filter
  // over one family builds it once.
  int registered = [] {
    for (const family_maker& m : families())
      {
        std::string base = m.name + "/";
        add(base + "seq/opt_dijkstra_ec", m,
            sequential<opt_dijkstra_ec>(false, 0));
        add(base + "seq/opt_tarjan_ec", m,
            sequential<opt_tarjan_ec>(false, 0));
        add(base + "seq/unioncheck", m, sequential<unioncheck>());
        add(base + "seq/opt_ndfs", m, sequential<counted_ndfs>(false, 0));
        for (int p = 0; p < policy_count; ++p)
          for (int n : {1, 2, 4, 8})
            if (checks_emptiness(p, n))
              add(base + "par/" + policy_names[p] + "/" + std::to_string(n),
                  m, parallel(p, n));
      }
    return 0;
  }();
}
