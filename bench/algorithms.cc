// The automaton algorithms on random automata of 10^3 to 10^5 states, the
// subset construction on "the n-th letter from the end is a", the checked
// determinization of Büchi automata of a few formulas, and the random
// generator itself.

#include "ltlast/allnodes.hh"
#include "ltlvisit/apcollect.hh"
#include "misc/random.hh"
#include "parser/default_environment.hh"
#include "parser/parse.hh"
#include "tgba/bdddict.hh"
#include "tgba/tgbaexplicit.hh"
#include "tgba/tgbatba.hh"
#include "tgbaalgos/complete.hh"
#include "tgbaalgos/dtgbacomp.hh"
#include "tgbaalgos/dupexp.hh"
#include "tgbaalgos/ltl2tgba_fm.hh"
#include "tgbaalgos/powerset.hh"
#include "tgbaalgos/randomgraph.hh"
#include "tgbaalgos/sccfilter.hh"

#include <benchmark/benchmark.h>

#include <cassert>
#include <map>
#include <memory>
#include <string>

namespace
{
  using namespace vesk;

  // Inputs shared by the benchmarks, made once per size.  The automata go
  // before the dictionary they use.
  struct inputs
  {
    inputs()
    {
      for (const char* n : {"p", "q"})
        props.insert(dynamic_cast<const ltl::atomic_prop*>(
          ltl::default_environment::singleton().lookup(n)));
    }

    ~inputs()
    {
      automata.clear();
      for (const ltl::atomic_prop* p : props)
        p->release();
    }

    // About three successors per state, two acceptance conditions.
    tgba_explicit_string*
    random(int n)
    {
      auto& slot = automata[n];
      if (!slot)
        {
          seed_random(n);
          slot.reset(random_automaton(n, 2.0f / n, &props, &dict, 2, 0.3f,
                                      0.5f,
                                      &ltl::default_environment::singleton()));
        }
      return slot.get();
    }

    bdd_dict dict;
    ltl::proposition_set props;
    std::map<int, std::unique_ptr<tgba_explicit_string>> automata;
  };

  inputs&
  shared()
  {
    static inputs in;
    return in;
  }

  template <typename Op>
  void
  run_on_random(benchmark::State& st, Op op)
  {
    const tgba* a = shared().random(static_cast<int>(st.range(0)));
    for (auto _ : st)
      {
        std::unique_ptr<tgba> res(op(a));
        benchmark::DoNotOptimize(res.get());
      }
  }

  void
  BM_prune_sccs(benchmark::State& st)
  {
    run_on_random(st, [](const tgba* a) { return prune_sccs(a, true); });
  }

  void
  BM_prune_sccs_states_only(benchmark::State& st)
  {
    run_on_random(st, [](const tgba* a) { return prune_sccs_states_only(a); });
  }

  void
  BM_make_complete(benchmark::State& st)
  {
    run_on_random(st, [](const tgba* a) { return make_complete(a); });
  }

  void
  BM_copy_breadth_first(benchmark::State& st)
  {
    run_on_random(st, [](const tgba* a) { return copy_breadth_first(a); });
  }

  void
  BM_copy_depth_first_with_relation(benchmark::State& st)
  {
    run_on_random(st, [](const tgba* a) {
      state_relation rel;
      tgba* res = copy_depth_first(a, rel);
      for (auto& [k, v] : rel)
        v->release();
      return res;
    });
  }

  // The construction does not depend on determinism: its cost is the
  // same on these inputs.
  void
  BM_complement_deterministic(benchmark::State& st)
  {
    run_on_random(st,
                  [](const tgba* a) { return complement_deterministic(a); });
  }

  // 0 loops on every letter and moves to 1 on a; i moves to i + 1 on
  // every letter up to n.  Its subset automaton has 2^n states.
  void
  BM_subset_construction_nth_from_end(benchmark::State& st)
  {
    int n = static_cast<int>(st.range(0));
    bdd_dict dict;
    tgba_explicit_number nfa(&dict);
    ltl::formula* a = ltl::default_environment::singleton().lookup("a");
    bdd va = bdd_ithvar(dict.claim_proposition_var(a, &nfa));
    a->release();
    nfa.append_transition(0, 0);
    nfa.append_transition(0, 1).condition = va;
    for (int i = 1; i < n; ++i)
      nfa.append_transition(i, i + 1);
    std::size_t states = 0;
    for (auto _ : st)
      {
        std::unique_ptr<tgba_explicit_number> det(subset_construction(&nfa));
        states = det->state_count();
      }
    st.counters["states"] = static_cast<double>(states);
  }

  // Formulas whose Büchi automata the checked determinization keeps (the
  // first two) or gives back (the others: a subset automaton whose cycles
  // read several letters of one component cannot tell "a and b" from "a,
  // then b", and F G a needs no deterministic Büchi automaton).
  const char* const determinized_formulas[] = {
    "G F a", "G (a -> F b)", "G F a & G F b", "G F a & G F b & G F c",
    "F G a"};

  // The translation of one formula, degeneralized to one condition, and
  // its checked determinization, which translates the negation itself.
  void
  BM_determinize_tba_checked(benchmark::State& st)
  {
    const char* text = determinized_formulas[st.range(0)];
    st.SetLabel(text);
    ltl::parse_diagnostic_list diags;
    ltl::formula* f = ltl::parse_formula_text(text, diags);
    assert(f && diags.empty());
    bdd_dict dict;
    {
      std::unique_ptr<tgba_explicit_formula> translation(
        ltl2tgba_fm(f, &dict));
      tgba_tba_proxy tba(translation.get());
      // The states of a kept result; -1 when the input came back.
      double states = -1;
      for (auto _ : st)
        {
          const tgba* res = determinize_tba_checked(&tba, 0, 0, f, nullptr);
          assert(res);
          if (res != &tba)
            {
              states = static_cast<double>(
                dynamic_cast<const tgba_explicit_number&>(*res).state_count());
              delete res;
            }
        }
      st.counters["states"] = states;
    }
    f->release();
  }

  void
  BM_random_automaton(benchmark::State& st)
  {
    int n = static_cast<int>(st.range(0));
    inputs& in = shared();
    int seed = 0;
    for (auto _ : st)
      {
        seed_random(++seed);
        std::unique_ptr<tgba_explicit_string> a(random_automaton(
          n, 2.0f / n, &in.props, &in.dict, 2, 0.3f, 0.5f,
          &ltl::default_environment::singleton()));
        benchmark::DoNotOptimize(a.get());
      }
  }
}

#define SIZES ->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_prune_sccs) SIZES;
BENCHMARK(BM_prune_sccs_states_only) SIZES;
BENCHMARK(BM_make_complete) SIZES;
BENCHMARK(BM_copy_breadth_first) SIZES;
BENCHMARK(BM_copy_depth_first_with_relation) SIZES;
BENCHMARK(BM_complement_deterministic) SIZES;
BENCHMARK(BM_subset_construction_nth_from_end)
  ->DenseRange(12, 18, 1)
  ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_determinize_tba_checked)
  ->DenseRange(0, 4, 1)
  ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_random_automaton)->Arg(100000)->Unit(benchmark::kMillisecond);
