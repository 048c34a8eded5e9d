// Both timed translators on scalable formula families, reporting the size
// of the automaton beside the time and the output transitions made per
// second.  largest_n_under_a_second/* climbs each family until one
// translation takes a second or more and reports the last n below that.

#include "families.hh"

#include "ltlast/allnodes.hh"
#include "parser/default_environment.hh"
#include "tgba/bdddict.hh"
#include "tgba/state.hh"
#include "tgba/succiter.hh"
#include "tgba/tgbatba.hh"
#include "tgbaalgos/mtl2dtgba_fm.hh"
#include "tgbaalgos/mtl2tgba_fm.hh"
#include "tgbaalgos/mtl_tableau.hh"

#include <benchmark/benchmark.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

namespace
{
  using namespace vesk;
  using namespace vesk::ltl;

  using vesk::bench::conjunction;
  using vesk::bench::joined;
  using vesk::bench::prop;
  using vesk::bench::responses;
  using vesk::bench::until_chain;

  // G(p_i -> <>[<=5] q_i) for i < n.
  // "x<i><=5"; built by appends, which GCC 12 does not mistake for an
  // overlapping copy (-Wrestrict) as it does "x" + std::to_string(i).
  std::string
  clock_bound(int i)
  {
    std::string s = "x";
    s += std::to_string(i);
    s += "<=5";
    return s;
  }

  formula*
  bounded_responses(int n)
  {
    std::vector<formula*> v;
    for (int i = 0; i < n; ++i)
      {
        std::string spec = clock_bound(i);
        formula* ev = tbinop::intern(tbinop::TU_LEQ, spec,
                                     constant::true_node(), prop("q", i));
        v.push_back(unop::intern(unop::G,
          binop::intern(binop::Implies, prop("p", i), ev)));
      }
    return conjunction(v);
  }

  // (p_i U[<=5] q_i) for i < n.
  formula*
  timed_untils(int n)
  {
    std::vector<formula*> v;
    for (int i = 0; i < n; ++i)
      {
        std::string spec = clock_bound(i);
        v.push_back(tbinop::intern(tbinop::TU_LEQ, spec, prop("p", i),
                                   prop("q", i)));
      }
    return conjunction(v);
  }

  // G F p_i for i < n.
  formula*
  infinitely_often(int n)
  {
    std::vector<formula*> v;
    for (int i = 0; i < n; ++i)
      v.push_back(unop::intern(unop::G, unop::intern(unop::F, prop("p", i))));
    return conjunction(v);
  }

  // a0 & a1 & ... and a0 | a1 | ...
  formula*
  big_and(int n)
  {
    std::vector<formula*> v;
    for (int i = 0; i < n; ++i)
      v.push_back(prop("a", i));
    return conjunction(v);
  }

  formula*
  big_or(int n)
  {
    std::vector<formula*> v;
    for (int i = 0; i < n; ++i)
      v.push_back(prop("a", i));
    return joined(multop::Or, v);
  }

  // F F ... F a, n times.
  formula*
  nested_eventually(int n)
  {
    formula* f = prop("a", 0);
    for (int i = 0; i < n; ++i)
      f = unop::intern(unop::F, f);
    return f;
  }

  // G F G F ... a, n times G F.
  formula*
  nested_infinitely_often(int n)
  {
    formula* f = prop("a", 0);
    for (int i = 0; i < n; ++i)
      f = unop::intern(unop::G, unop::intern(unop::F, f));
    return f;
  }

  struct size
  {
    std::size_t states = 0;
    std::size_t transitions = 0;
  };

  size
  measure(const tgba* a)
  {
    size s;
    std::vector<const state*> todo{a->initial_state()};
    std::unordered_set<const state*> seen{todo.back()};
    while (!todo.empty())
      {
        const state* st = todo.back();
        todo.pop_back();
        ++s.states;
        std::unique_ptr<tgba_succ_iterator> it(a->successors(st));
        for (it->to_first(); !it->done(); it->to_next())
          {
            ++s.transitions;
            const state* d = it->destination();
            if (seen.insert(d).second)
              todo.push_back(d);
          }
      }
    return s;
  }

  // nondeterministic and determinizing: the translators as the driver
  // calls them; degeneralized: the nondeterministic translator with the
  // degeneralization of "-DS", whose transitions are counted; synthesis:
  // the one-hot event encoding of "-tiga -U" with one unobservable event,
  // degeneralized.
  enum translator { nondeterministic, determinizing, degeneralized,
                    synthesis };

  using family_t = formula* (*)(int);

  // One translation of family(n), measured; the automaton is dropped.
  size
  translate_once(family_t family, translator which, int n,
                 std::chrono::duration<double>* elapsed = nullptr)
  {
    bdd_dict dict;
    formula* f = family(n);
    proposition_set hidden;
    formula* z = default_environment::singleton().lookup("z_hidden");
    hidden.insert(static_cast<const atomic_prop*>(z));
    proposition_set props;
    collect_atomic_props(f, &props);
    auto start = std::chrono::steady_clock::now();
    tgba_explicit_formula* a = nullptr;
    switch (which)
      {
      case nondeterministic:
      case degeneralized:
        a = mtl2tgba_fm(f, &dict, false, true, true, false, nullptr, 1,
                        &props, false);
        break;
      case determinizing:
        a = mtl2dtgba_fm(f, &dict, true, true, true, false, nullptr, 1,
                         &props, false);
        break;
      case synthesis:
        a = mtl2tgba_fm(f, &dict, false, true, true, false, &hidden, 1,
                        &props, false);
        break;
      }
    size s;
    if (which == degeneralized || which == synthesis)
      {
        tgba_sba_proxy proxy(a);
        s = measure(&proxy);
      }
    else
      s = measure(a);
    if (elapsed)
      *elapsed = std::chrono::steady_clock::now() - start;
    delete a;
    z->release();
    f->release();
    return s;
  }

  // The determinizing translator prints its closing sentence.
  class quiet_cout
  {
  public:
    quiet_cout() : old_(std::cout.rdbuf(sink_.rdbuf())) {}
    ~quiet_cout() { std::cout.rdbuf(old_); }

  private:
    std::ostringstream sink_;
    std::streambuf* old_;
  };

  template<family_t family, translator which>
  void
  translate(benchmark::State& bs)
  {
    int n = bs.range(0);
    quiet_cout quiet;
    size s;
    for (auto _: bs)
      s = translate_once(family, which, n);
    bs.counters["states"] = s.states;
    bs.counters["transitions"] = s.transitions;
    bs.counters["transitions_per_s"] =
      benchmark::Counter(s.transitions,
                         benchmark::Counter::kIsIterationInvariantRate);
  }

  // Climbs n from 1 while a translation (including the counting walk over
  // the automaton) stays under a second.
  template<family_t family, translator which>
  void
  largest_n_under_a_second(benchmark::State& bs)
  {
    quiet_cout quiet;
    int best = 0;
    for (auto _: bs)
      {
        best = 0;
        for (int n = 1; n <= bs.range(0); ++n)
          {
            std::chrono::duration<double> t;
            translate_once(family, which, n, &t);
            if (t.count() >= 1.0)
              break;
            best = n;
          }
      }
    bs.counters["n"] = best;
  }

  // The node count of the initial state's translation in the until chain:
  // with every proposition before the promise and Next variables it is
  // exponential in n, whatever the cover does with it.
  void
  until_chain_state_nodes(benchmark::State& bs)
  {
    int n = bs.range(0);
    int nodes = 0;
    for (auto _: bs)
      {
        bdd_dict dict;
        formula* f = until_chain(n);
        {
          translation_vars vars(&dict);
          nodes = bdd_nodecount(translate_subformula(vars, f));
        }
        f->release();
      }
    bs.counters["bdd_nodes"] = nodes;
  }
}

#define VESK_RANGE(family, which, lo, hi)                                   \
  BENCHMARK(translate<family, which>)                                       \
    ->Name(#family "/" #which)->DenseRange(lo, hi)                          \
    ->Unit(benchmark::kMillisecond)

#define VESK_LIMIT(family, which, cap)                                      \
  BENCHMARK(largest_n_under_a_second<family, which>)                        \
    ->Name("largest_n_under_a_second/" #family "/" #which)->Arg(cap)        \
    ->Iterations(1)->Unit(benchmark::kSecond)

// The families of the first benchmark, at sizes both builds reach.
VESK_RANGE(responses, nondeterministic, 1, 6);
VESK_RANGE(responses, determinizing, 1, 5);
VESK_RANGE(until_chain, nondeterministic, 1, 14);
VESK_RANGE(until_chain, determinizing, 1, 12);
VESK_RANGE(bounded_responses, nondeterministic, 1, 6);
VESK_RANGE(bounded_responses, determinizing, 1, 5);
VESK_RANGE(timed_untils, nondeterministic, 1, 8);
VESK_RANGE(timed_untils, determinizing, 1, 7);

// Families of the scaling work, at the sizes it reports.
BENCHMARK(translate<until_chain, nondeterministic>)
  ->Name("until_chain/nondeterministic")->Arg(16)->Arg(18)
  ->Unit(benchmark::kMillisecond);
BENCHMARK(until_chain_state_nodes)->DenseRange(4, 20, 4)
  ->Unit(benchmark::kMillisecond);
BENCHMARK(translate<big_and, nondeterministic>)
  ->Name("conjunction/nondeterministic")->Arg(1500)->Arg(3000)
  ->Unit(benchmark::kMillisecond);
BENCHMARK(translate<big_or, nondeterministic>)
  ->Name("disjunction/nondeterministic")->Arg(1500)->Arg(3000)
  ->Unit(benchmark::kMillisecond);
BENCHMARK(translate<nested_eventually, synthesis>)
  ->Name("nested_eventually/synthesis")->Arg(12)->Arg(16)
  ->Unit(benchmark::kMillisecond);
BENCHMARK(translate<nested_infinitely_often, nondeterministic>)
  ->Name("nested_infinitely_often/nondeterministic")->DenseRange(4, 8, 2)
  ->Unit(benchmark::kMillisecond);
BENCHMARK(translate<infinitely_often, nondeterministic>)
  ->Name("infinitely_often/nondeterministic")->Arg(10)->Arg(14)
  ->Unit(benchmark::kMillisecond);
BENCHMARK(translate<infinitely_often, degeneralized>)
  ->Name("infinitely_often/degeneralized")->Arg(10)
  ->Unit(benchmark::kMillisecond);
BENCHMARK(translate<responses, degeneralized>)
  ->Name("responses/degeneralized")->Arg(6)
  ->Unit(benchmark::kMillisecond);
BENCHMARK(translate<bounded_responses, degeneralized>)
  ->Name("bounded_responses/degeneralized")->Arg(5)
  ->Unit(benchmark::kMillisecond);

// The largest n under a second, per family and translator.
VESK_LIMIT(responses, nondeterministic, 16);
VESK_LIMIT(responses, determinizing, 16);
VESK_LIMIT(responses, degeneralized, 16);
VESK_LIMIT(until_chain, nondeterministic, 64);
VESK_LIMIT(until_chain, determinizing, 64);
VESK_LIMIT(bounded_responses, nondeterministic, 16);
VESK_LIMIT(bounded_responses, determinizing, 16);
VESK_LIMIT(bounded_responses, degeneralized, 16);
VESK_LIMIT(timed_untils, nondeterministic, 24);
VESK_LIMIT(timed_untils, determinizing, 24);
VESK_LIMIT(infinitely_often, nondeterministic, 24);
VESK_LIMIT(infinitely_often, determinizing, 24);
VESK_LIMIT(infinitely_often, degeneralized, 24);
VESK_LIMIT(nested_eventually, synthesis, 64);
VESK_LIMIT(nested_infinitely_often, nondeterministic, 32);
