// The SCC-based emptiness checks, plain and shy, with and without "poprem",
// on rings (empty and not) and on random automata with two acceptance
// conditions.  Reports states per second, the greatest depth of the search
// stack and the size of the process.  Also the containment-based
// simplification of reduce_to_fixpoint (option bit 8), which translates
// formulas and checks products with the plain check, on the untimed
// families of the translator benchmarks.
//
// Then the nested depth-first checks and GV04, with Cou99 for reference,
// chosen through the registry, on automata that allocate a state per
// query: a ring without accepting cycle, a chain ending in an accepting
// self-loop, and random graphs of out-degree 3, with one acceptance
// condition.  CVWY90 and SE05 also run over a bit-state table ("bsh").

#include "families.hh"

#include "ltlast/allnodes.hh"
#include "ltlvisit/length.hh"
#include "ltlvisit/reduce.hh"
#include "parser/default_environment.hh"
#include "tgba/bdddict.hh"
#include "tgba/tgbaexplicit.hh"
#include "tgbaalgos/emptiness_stats.hh"
#include "tgbaalgos/gtec/gtec.hh"
#include "tgba/succiter.hh"
#include "tgba/tgba.hh"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>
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

  // reduce_to_fixpoint with the containment option alone; reports the
  // length of the formula before and after.
  template <ltl::formula* (*family)(int)>
  void
  reduce_by_containment(benchmark::State& bs)
  {
    ltl::formula* f = family(bs.range(0));
    ltl::formula* r = nullptr;
    for (auto _: bs)
      {
        if (r)
          r->release();
        r = ltl::reduce_to_fixpoint(f, ltl::opt_containment);
      }
    bs.counters["length"] = ltl::formula_length(f);
    bs.counters["reduced_length"] = ltl::formula_length(r);
    r->release();
    f->release();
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

namespace
{
  // States of an implicit graph, allocated on every query and deleted
  // when given back, as those of a product or of an on-the-fly
  // translation are.
  class implicit_state final : public state
  {
  public:
    explicit implicit_state(int n) : n_(n) {}
    int compare(const state* o) const override
    {
      return n_ - static_cast<const implicit_state*>(o)->n_;
    }
    std::size_t hash_value() const override { return n_; }
    state* duplicate() const override { return new implicit_state(n_); }
    int number() const { return n_; }

  private:
    int n_;
  };

  // n states, each with up to three successors; an arc may carry the one
  // acceptance condition.
  class implicit_graph final : public tgba
  {
  public:
    struct arc
    {
      int dst;
      bool accepting;
    };

    implicit_graph(int n, bdd acc) : out(n), acc_(acc) {}

    state* initial_state() const override { return new implicit_state(0); }

    tgba_succ_iterator*
    successors(const state* s, const state*, const tgba*) const override
    {
      int n = static_cast<const implicit_state*>(s)->number();
      return new iterator(out[n], acc_);
    }

    bdd_dict* get_dict() const override { return &dictionary(); }
    std::string state_to_string(const state* s) const override
    {
      return std::to_string(static_cast<const implicit_state*>(s)->number());
    }
    bdd all_acceptance_conditions() const override { return acc_; }
    bdd negated_acceptance_conditions() const override { return !acc_; }

    std::vector<std::vector<arc>> out;

  protected:
    bdd compute_condition_union(const state*) const override { return bddtrue; }
    bdd compute_condition_variables(const state*) const override
    {
      return bddtrue;
    }

  private:
    class iterator final : public tgba_succ_iterator
    {
    public:
      iterator(const std::vector<arc>& arcs, bdd acc) : arcs_(arcs), acc_(acc)
      {
      }
      void to_first() override { i_ = 0; }
      void to_next() override { ++i_; }
      bool done() const override { return i_ >= arcs_.size(); }
      state* destination() const override
      {
        return new implicit_state(arcs_[i_].dst);
      }
      bdd transition_condition() const override { return bddtrue; }
      bdd transition_acceptance() const override
      {
        return arcs_[i_].accepting ? acc_ : bddfalse;
      }

    private:
      const std::vector<arc>& arcs_;
      bdd acc_;
      std::size_t i_ = 0;
    };

    bdd acc_;
  };

  enum nested_family { ring_without_cycle, chain_to_cycle, random_degree3 };

  std::unique_ptr<implicit_graph>
  make_implicit(nested_family f, int n)
  {
    auto g = std::make_unique<implicit_graph>(n, conditions().p);
    switch (f)
      {
      case ring_without_cycle:
        for (int i = 0; i < n; ++i)
          g->out[i].push_back({(i + 1) % n, false});
        break;
      case chain_to_cycle:
        for (int i = 0; i + 1 < n; ++i)
          g->out[i].push_back({i + 1, false});
        g->out[n - 1].push_back({n - 1, true});
        break;
      case random_degree3:
        {
          // About one arc in n / 4 is accepting, so that much of the
          // graph is explored before an accepting cycle closes.
          std::mt19937 gen(n);
          std::uniform_int_distribution<int> pick(0, n / 4 - 1);
          for (int i = 0; i < n; ++i)
            for (int k = 0; k < 3; ++k)
              g->out[i].push_back({int(gen() % n), pick(gen) == 0});
        }
        break;
      }
    return g;
  }

  void
  nested(benchmark::State& bs, nested_family f, const char* name)
  {
    int n = bs.range(0);
    std::unique_ptr<implicit_graph> g = make_implicit(f, n);
    const char* error;
    std::unique_ptr<emptiness_check_builder> b(
      emptiness_check_builder::parse(name, &error));
    unsigned states = 0;
    unsigned max_depth = 0;
    bool found = false;
    for (auto _: bs)
      {
        std::unique_ptr<emptiness_check> c(b->make_check(g.get()));
        std::unique_ptr<emptiness_check_result> r(c->check());
        found = r != nullptr;
        const unsigned_statistics* s = c->get_statistics();
        states = *s->get("states");
        max_depth = *s->get("max. depth");
      }
    bs.counters["states"] = states;
    bs.counters["states_per_s"] =
      benchmark::Counter(states, benchmark::Counter::kIsIterationInvariantRate);
    bs.counters["max_depth"] = max_depth;
    bs.counters["non_empty"] = found;
  }
}

#define VESK_NESTED_BENCH(family, name, text)                              \
  BENCHMARK_CAPTURE(nested, family##_##name, family, text)                  \
    ->RangeMultiplier(4)                                                    \
    ->Range(1 << 10, 1 << 20)                                               \
    ->Unit(benchmark::kMillisecond)

#define VESK_NESTED_CHECKS(family)                                         \
  VESK_NESTED_BENCH(family, Cou99, "Cou99");                                \
  VESK_NESTED_BENCH(family, CVWY90, "CVWY90");                              \
  VESK_NESTED_BENCH(family, CVWY90_bsh, "CVWY90(bsh=4M)");                  \
  VESK_NESTED_BENCH(family, SE05, "SE05");                                  \
  VESK_NESTED_BENCH(family, SE05_bsh, "SE05(bsh=4M)");                      \
  VESK_NESTED_BENCH(family, GV04, "GV04");                                  \
  VESK_NESTED_BENCH(family, Tau03, "Tau03");                                \
  VESK_NESTED_BENCH(family, Tau03_opt, "Tau03_opt")

VESK_NESTED_CHECKS(ring_without_cycle);
VESK_NESTED_CHECKS(chain_to_cycle);
VESK_NESTED_CHECKS(random_degree3);

// The chain of untils costs about three times as much per operand.
BENCHMARK(reduce_by_containment<vesk::bench::responses>)
  ->Name("reduce_by_containment/responses")->DenseRange(2, 32, 6)
  ->Unit(benchmark::kMillisecond);
BENCHMARK(reduce_by_containment<vesk::bench::until_chain>)
  ->Name("reduce_by_containment/until_chain")->DenseRange(2, 12, 2)
  ->Unit(benchmark::kMillisecond);
