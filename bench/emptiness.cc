// The SCC-based emptiness checks, plain and shy, with and without "poprem",
// on rings (empty and not) and on random automata with two acceptance
// conditions.  Reports states per second, the greatest depth of the search
// stack and the size of the process.

#include "ltlast/allnodes.hh"
#include "parser/default_environment.hh"
#include "tgba/bdddict.hh"
#include "tgba/tgbaexplicit.hh"
#include "tgbaalgos/emptiness_stats.hh"
#include "tgbaalgos/gtec/gtec.hh"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <unistd.h>

namespace
{
  using namespace vesk;

  bdd_dict&
  dictionary()
  {
    static bdd_dict* d = new bdd_dict;
    return *d;
  }

  // Acceptance variables p and q, claimed once for the whole run.
  bdd
  acceptance_var(const char* name)
  {
    ltl::formula* f = ltl::default_environment::singleton().lookup(name);
    int v = dictionary().claim_acceptance_var(f, &dictionary());
    f->release();
    return bdd_ithvar(v);
  }

  struct acceptance
  {
    bdd p = acceptance_var("p");
    bdd q = acceptance_var("q");
    bdd mp = p & !q;
    bdd mq = (!p) & q;
  };

  const acceptance&
  conditions()
  {
    static acceptance a;
    return a;
  }

  // n states in a ring; when accepting, the transition closing it carries
  // the one acceptance condition, otherwise no transition does.
  std::unique_ptr<tgba_explicit_number>
  ring(int n, bool accepting)
  {
    auto a = std::make_unique<tgba_explicit_number>(&dictionary());
    const acceptance& c = conditions();
    a->adopt_acceptance_conditions(c.p);
    a->intern_state(0);
    for (int i = 0; i < n; ++i)
      {
        explicit_transition& t = a->append_transition(i, (i + 1) % n);
        if (accepting && i == n - 1)
          t.acceptance_conditions = c.p;
      }
    return a;
  }

  // n states, three random successors each; each condition is carried by
  // about a dozen transitions, so that much of the graph is explored
  // before a component meets both.
  std::unique_ptr<tgba_explicit_number>
  random_automaton(int n)
  {
    auto a = std::make_unique<tgba_explicit_number>(&dictionary());
    const acceptance& c = conditions();
    a->adopt_acceptance_conditions(c.mp | c.mq);
    a->intern_state(0);
    std::mt19937 gen(n);
    std::uniform_int_distribution<int> pick(0, n / 4 - 1);
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < 3; ++k)
        {
          explicit_transition& t = a->append_transition(i, gen() % n);
          bdd acc = bddfalse;
          if (pick(gen) == 0)
            acc |= c.mp;
          if (pick(gen) == 0)
            acc |= c.mq;
          t.acceptance_conditions = acc;
        }
    return a;
  }

  enum family { empty_ring, accepting_ring, random_graph };

  std::unique_ptr<tgba_explicit_number>
  make(family f, int n)
  {
    switch (f)
      {
      case empty_ring:
        return ring(n, false);
      case accepting_ring:
        return ring(n, true);
      case random_graph:
        break;
      }
    return random_automaton(n);
  }

  void
  check(benchmark::State& bs, family f, const char* options)
  {
    int n = bs.range(0);
    std::unique_ptr<tgba_explicit_number> a = make(f, n);
    option_values o;
    o.parse_text(options);
    unsigned states = 0;
    unsigned max_depth = 0;
    unsigned vmsize = 0;
    bool found = false;
    for (auto _: bs)
      {
        std::unique_ptr<emptiness_check> c(new_couvreur99_check(a.get(), o));
        std::unique_ptr<emptiness_check_result> r(c->check());
        found = r != nullptr;
        const unsigned_statistics* s = c->get_statistics();
        states = *s->get("states");
        max_depth = *s->get("max. depth");
        vmsize = *s->get("vmsize");
      }
    bs.counters["states"] = states;
    bs.counters["states_per_s"] =
      benchmark::Counter(states, benchmark::Counter::kIsIterationInvariantRate);
    bs.counters["max_depth"] = max_depth;
    bs.counters["vm_MiB"] =
      double(vmsize) * sysconf(_SC_PAGESIZE) / (1024.0 * 1024.0);
    bs.counters["non_empty"] = found;
  }
}

#define VESK_EMPTINESS_BENCH(family, name, options, largest)                \
  BENCHMARK_CAPTURE(check, family##_##name, family, options)                \
    ->RangeMultiplier(4)                                                    \
    ->Range(1 << 10, largest)                                               \
    ->Unit(benchmark::kMillisecond)

// The shy variant restarts its first pass at the front of a queue that
// folding makes long: on random graphs it is quadratic, so it stops
// earlier there.
#define VESK_EMPTINESS_VARIANTS(family, shy_largest)                        \
  VESK_EMPTINESS_BENCH(family, plain, "", 1 << 20);                         \
  VESK_EMPTINESS_BENCH(family, plain_no_poprem, "!poprem", 1 << 20);        \
  VESK_EMPTINESS_BENCH(family, shy, "shy", shy_largest);                    \
  VESK_EMPTINESS_BENCH(family, shy_no_poprem, "shy !poprem", shy_largest)

VESK_EMPTINESS_VARIANTS(empty_ring, 1 << 20);
VESK_EMPTINESS_VARIANTS(accepting_ring, 1 << 20);
VESK_EMPTINESS_VARIANTS(random_graph, 1 << 14);
