// One product checked again and again, as a user checking it with every
// policy in turn would: after the first check, the records of product
// states that the later checks need are those the earlier ones gave back,
// whichever thread released them, so the pools map no new chunk.  The
// resident size also counts the free memory that the C library keeps in
// the arenas of each check's worker threads, which grows over the first
// checks with new threads; with one arena for all threads
// (GLIBC_TUNABLES=glibc.malloc.arena_max=1) that part is gone.
//
//   SHAPE/seq/opt_dijkstra_ec      the sequential check, CHECKS times;
//   SHAPE/par/FULL_DIJKSTRA_EC/N   the parallel check with N workers
//                                  (silenced), CHECKS times.
//
// SHAPE is plain (A x B) or nested (((A x T1) x T2) x B): A a random
// explicit automaton of 40,000 states, B one of 4 states, no marks (so
// every check explores the whole product), T1 and T2 one state reading
// everything.  Each check is made and destroyed on the calling thread.
// Counters: the resident size (MB) and the chunks of the products' state
// pools after the first check and after the last, and last/first of each.
// CHECKS is VESK_REPEATED_CHECKS (30).  Run each benchmark in its own
// process (--benchmark_filter=^NAME/), so that the resident size is its own.

#include "fast_families.hh"
#include "measure.hh"
#include "policies.hh"

#include "fasttgba/fasttgba_explicit.hh"
#include "fasttgba/fasttgba_product.hh"
#include "fasttgbaalgos/ec/concurec/dead_share.hh"
#include "fasttgbaalgos/ec/ec.hh"
#include "fasttgbaalgos/ec/opt/opt_dijkstra_scc.hh"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{
  using namespace vesk;
  using namespace vesk::bench;

  int
  checks_to_run()
  {
    const char* v = std::getenv("VESK_REPEATED_CHECKS");
    return v ? std::max(1, std::atoi(v)) : 30;
  }

  // The product of one shape.  Members go bottom up: the products before
  // their operands, the automata before their tables.
  struct shape
  {
    explicit shape(bool nested)
    {
      accs.register_name("m0");
      system = random_system(aps, accs, 40000, 0, false, 7);
      property = random_system(aps, accs, 4, 0, false, 11);
      if (nested)
        wrapped = std::make_unique<nested_product>(
          system.get(), property.get(), aps, accs, 100001, 100002);
      else
        plain =
          std::make_unique<fasttgba_product>(system.get(), property.get());
    }

    const fasttgba*
    product() const
    {
      if (wrapped)
        return wrapped->outer.get();
      return plain.get();
    }

    // The chunks of every product's pool of states.
    double
    chunks() const
    {
      if (wrapped)
        return double(wrapped->state_chunks());
      return double(plain->pool().chunk_count());
    }

    ap_dict aps;
    acc_dict accs;
    std::unique_ptr<fasttgbaexplicit> system;
    std::unique_ptr<fasttgbaexplicit> property;
    std::unique_ptr<fasttgba_product> plain;
    std::unique_ptr<nested_product> wrapped;
  };

  // One check made, run and destroyed: its answer.  threads 0 is the
  // sequential check.
  bool
  one_check(instance_automaton_factory* f, int threads)
  {
    if (threads == 0)
      return opt_dijkstra_ec(f).check();
    silenced quiet;
    return dead_share(f, threads, FULL_DIJKSTRA_EC).check();
  }

  void
  repeated(benchmark::State& bs, bool nested, int threads)
  {
    shape s(nested);
    simple_instance_factory f(s.product());
    const int checks = checks_to_run();
    double first_rss = 0, first_chunks = 0;
    for (auto _ : bs)
      for (int i = 0; i < checks; ++i)
        {
          if (one_check(&f, threads))
            {
              bs.SkipWithError("a check found an accepting cycle where none is");
              return;
            }
          if (i == 0)
            {
              first_rss = resident_bytes();
              first_chunks = s.chunks();
            }
        }
    double last_rss = resident_bytes();
    double last_chunks = s.chunks();
    bs.counters["checks"] = checks;
    bs.counters["rss_first_MB"] = first_rss / 1e6;
    bs.counters["rss_last_MB"] = last_rss / 1e6;
    bs.counters["rss_ratio"] = last_rss / first_rss;
    bs.counters["chunks_first"] = first_chunks;
    bs.counters["chunks_last"] = last_chunks;
    bs.counters["chunk_ratio"] = last_chunks / first_chunks;
  }

  int registered = [] {
    for (bool nested : {false, true})
      {
        std::string base = nested ? "nested/" : "plain/";
        benchmark::RegisterBenchmark((base + "seq/opt_dijkstra_ec").c_str(),
                                     repeated, nested, 0)
          ->Unit(benchmark::kMillisecond)
          ->Iterations(1);
        for (int n : {1, 8})
          benchmark::RegisterBenchmark((base + "par/"
                                        + policy_names[FULL_DIJKSTRA_EC] + "/"
                                        + std::to_string(n))
                                         .c_str(),
                                       repeated, nested, n)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
      }
    return 0;
  }();
}
