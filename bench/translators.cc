// Both timed translators on scalable formula families, reporting the size
// of the automaton beside the time.

#include "families.hh"

#include "ltlast/allnodes.hh"
#include "parser/default_environment.hh"
#include "tgba/bdddict.hh"
#include "tgba/state.hh"
#include "tgba/succiter.hh"
#include "tgbaalgos/mtl2dtgba_fm.hh"
#include "tgbaalgos/mtl2tgba_fm.hh"

#include <benchmark/benchmark.h>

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
  using vesk::bench::prop;
  using vesk::bench::responses;
  using vesk::bench::until_chain;

  // G(p_i -> <>[<=5] q_i) for i < n.
  formula*
  bounded_responses(int n)
  {
    std::vector<formula*> v;
    for (int i = 0; i < n; ++i)
      {
        std::string spec = "x" + std::to_string(i) + "<=5";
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
        std::string spec = "x" + std::to_string(i) + "<=5";
        v.push_back(tbinop::intern(tbinop::TU_LEQ, spec, prop("p", i),
                                   prop("q", i)));
      }
    return conjunction(v);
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

  enum translator { nondeterministic, determinizing };

  template<formula* (*family)(int), translator which>
  void
  translate(benchmark::State& bs)
  {
    int n = bs.range(0);
    bdd_dict dict;
    formula* f = family(n);
    size s;
    // The determinizing translator prints its closing sentence.
    std::ostringstream sink;
    std::streambuf* out = std::cout.rdbuf(sink.rdbuf());
    for (auto _: bs)
      {
        tgba_explicit_formula* a =
          which == nondeterministic ? mtl2tgba_fm(f, &dict)
                                    : mtl2dtgba_fm(f, &dict, true);
        bs.PauseTiming();
        s = measure(a);
        delete a;
        sink.str("");
        bs.ResumeTiming();
      }
    std::cout.rdbuf(out);
    bs.counters["states"] = s.states;
    bs.counters["transitions"] = s.transitions;
    f->release();
  }
}

#define VESK_FAMILY(family, which, hi)                                      \
  BENCHMARK(translate<family, which>)                                       \
    ->Name(#family "/" #which)->DenseRange(1, hi)                            \
    ->Unit(benchmark::kMillisecond)

// The ranges end just past the largest n that translates in under a
// second on the development machine.
VESK_FAMILY(responses, nondeterministic, 7);
VESK_FAMILY(responses, determinizing, 6);
VESK_FAMILY(until_chain, nondeterministic, 17);
VESK_FAMILY(until_chain, determinizing, 13);
VESK_FAMILY(bounded_responses, nondeterministic, 7);
VESK_FAMILY(bounded_responses, determinizing, 6);
VESK_FAMILY(timed_untils, nondeterministic, 9);
VESK_FAMILY(timed_untils, determinizing, 8);
