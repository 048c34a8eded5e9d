// A counter product (flat: counters x property) beside the same counters
// wrapped in two products with one-state automata that accept every letter
// (nested: ((counters x true) x true') x property).  Both explore the same
// states, transitions and marks and give the same answer, but every step
// of the nested one goes through three products, so that a thread
// alternates between eight pools (the counters' two and two per product)
// instead of four.  The ratio of their times is what the deeper product
// costs per state, the pools' thread shares among it.
//
//   FAMILY/SHAPE/seq/opt_dijkstra_ec       the sequential check;
//   FAMILY/SHAPE/par/POLICY/THREADS        the parallel check (silenced).
//
// FAMILY is counters_{wrap,saturate}_response_6x10, SHAPE flat or nested.
// The time is that of check() alone; the sequential check also counts the
// states it entered and the transitions it explored.  Compare the two
// shapes in one run, alternating rounds, each benchmark in its own process
// (--benchmark_filter=^NAME/).

#include "fast_families.hh"
#include "measure.hh"
#include "policies.hh"

#include "fasttgba/fasttgba_explicit.hh"
#include "fasttgba/fasttgba_product.hh"
#include "fasttgbaalgos/ec/concurec/dead_share.hh"
#include "fasttgbaalgos/ec/ec.hh"
#include "fasttgbaalgos/ec/opt/opt_dijkstra_scc.hh"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace
{
  using namespace vesk;
  using namespace vesk::bench;

  // The counters and their property, flat and nested.  Members go bottom
  // up: the nested products before the counter product, whose tables and
  // operands they use.
  struct shapes
  {
    explicit shapes(const counter_params& c)
      : flat(std::make_unique<counter_product>(c, "response")),
        nested(flat->system.get(), flat->property.get(), flat->aps, flat->accs,
               101, 202)
    {
    }

    const fasttgba*
    of_shape(bool nested_shape) const
    {
      if (nested_shape)
        return nested.outer.get();
      return flat->product.get();
    }

    std::unique_ptr<counter_product> flat;
    nested_product nested;
  };

  // The counters in use; building others drops them.
  std::string current_name;
  std::unique_ptr<shapes> current;

  const fasttgba*
  automaton_of(const std::string& family, const counter_params& c, bool nested)
  {
    if (family != current_name)
      {
        current.reset();
        current = std::make_unique<shapes>(c);
        current_name = family;
        // The products refer to formulas and the BDD package, whose tables
        // are function-local statics made after this file's globals: drop
        // them before those go, not after.
        static const int dropped_at_exit =
          std::atexit([] { current.reset(); });
        (void) dropped_at_exit;
      }
    return current->of_shape(nested);
  }

  void
  sequential(benchmark::State& bs, const std::string& family, counter_params c,
             bool nested)
  {
    simple_instance_factory f(automaton_of(family, c, nested));
    bool answer = false;
    double states = 0;
    double transitions = 0;
    for (auto _ : bs)
      {
        opt_dijkstra_ec check(&f);
        timed_answer t = timed_check(check);
        answer = t.nonempty;
        bs.SetIterationTime(t.seconds);
        states = double(entered(check));
        transitions = double(explored(check));
      }
    bs.counters["states"] = states;
    bs.counters["transitions"] = transitions;
    bs.counters["nonempty"] = answer;
  }

  void
  parallel(benchmark::State& bs, const std::string& family, counter_params c,
           bool nested, int policy, int threads)
  {
    simple_instance_factory f(automaton_of(family, c, nested));
    bool answer = false;
    for (auto _ : bs)
      {
        silenced quiet;
        dead_share check(&f, threads, static_cast<thread_policy>(policy));
        timed_answer t = timed_check(check);
        answer = t.nonempty;
        bs.SetIterationTime(t.seconds);
      }
    bs.counters["nonempty"] = answer;
  }

  // Each family's benchmarks are registered together, so that a filter
  // over one family builds it once.
  int registered = [] {
    for (const char* mode : {"wrap", "saturate"})
      {
        counter_params c{6, 10, std::string(mode) == "wrap"};
        std::string family =
          std::string("counters_") + mode + "_response_6x10";
        for (bool nested : {false, true})
          {
            std::string base = family + (nested ? "/nested/" : "/flat/");
            benchmark::RegisterBenchmark(
              (base + "seq/opt_dijkstra_ec").c_str(), sequential, family, c,
              nested)
              ->Unit(benchmark::kMillisecond)
              ->UseManualTime()
              ->Iterations(1);
            for (int n : {1, 8})
              benchmark::RegisterBenchmark(
                (base + "par/" + policy_names[FULL_DIJKSTRA_EC] + "/"
                 + std::to_string(n))
                  .c_str(),
                parallel, family, c, nested, int(FULL_DIJKSTRA_EC), n)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(1);
          }
      }
    return 0;
  }();
}
