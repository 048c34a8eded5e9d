// The parallel emptiness check under every policy at 1, 2, 4 and 8 threads,
// beside the sequential checks it is built on, on random fast automata of
// 10^5 and 10^6 states (one without accepting cycle, one with), on 10^6
// states in small components, and on a random system times the translation
// of G(p0 -> F q0) & G(p1 -> F q1).  Times are wall-clock (UseRealTime); the
// reports the check prints go to /dev/null.

#include "fast_families.hh"
#include "measure.hh"
#include "policies.hh"

#include "fasttgba/acc_dict.hh"
#include "fasttgba/ap_dict.hh"
#include "fasttgba/cube.hh"
#include "fasttgba/fasttgba_explicit.hh"
#include "fasttgba/fasttgba_product.hh"
#include "fasttgba/markset.hh"
#include "fasttgbaalgos/ec/concurec/dead_share.hh"
#include "fasttgbaalgos/ec/opt/opt_dijkstra_scc.hh"
#include "fasttgbaalgos/ec/opt/opt_tarjan_scc.hh"
#include "fasttgbaalgos/ec/unioncheck.hh"
#include "fasttgbaalgos/tgba2fasttgba.hh"
#include "ltlast/allnodes.hh"
#include "parser/default_environment.hh"
#include "tgba/bdddict.hh"
#include "tgbaalgos/mtl2tgba_fm.hh"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>

namespace
{
  using namespace vesk;
  using namespace vesk::bench;

  struct input
  {
    ap_dict aps;
    acc_dict accs;
    std::unique_ptr<bdd_dict> dict;
    std::unique_ptr<tgba> property;
    std::unique_ptr<fasttgbaexplicit> system;
    std::unique_ptr<fasttgbaexplicit> right;
    std::unique_ptr<fasttgba_product> product;
    const fasttgba* explored = nullptr;
  };

  std::unique_ptr<input>
  random_input(int n, bool accepting)
  {
    auto in = std::make_unique<input>();
    in->accs.register_name("m0");
    in->system = random_system(in->aps, in->accs, n, 0, accepting, 17);
    in->explored = in->system.get();
    return in;
  }

  // Many small components instead of one giant one.
  std::unique_ptr<input>
  layered_input(int n)
  {
    auto in = std::make_unique<input>();
    in->accs.register_name("m0");
    in->system = layered_system(in->aps, in->accs, n);
    in->explored = in->system.get();
    return in;
  }

  std::unique_ptr<input>
  product_input(int n)
  {
    using namespace ltl;
    auto in = std::make_unique<input>();
    in->dict = std::make_unique<bdd_dict>();
    environment& env = default_environment::singleton();
    auto* v = new multop::vec;
    for (int i = 0; i < 2; ++i)
      {
        std::string index = std::to_string(i);
        formula* p = env.lookup(std::string("p") += index);
        formula* q = env.lookup(std::string("q") += index);
        in->aps.proposition_id(dynamic_cast<const atomic_prop*>(p));
        in->aps.proposition_id(dynamic_cast<const atomic_prop*>(q));
        v->push_back(unop::intern(
          unop::G, binop::intern(binop::Implies, p, unop::intern(unop::F, q))));
      }
    formula* f = multop::intern(multop::And, v);
    in->property.reset(mtl2tgba_fm(f, in->dict.get()));
    f->release();
    in->right.reset(
      fasttgba_from_tgba(in->property.get(), in->aps, in->accs));
    in->system = random_system(in->aps, in->accs, n, 4, false, 23);
    in->product =
      std::make_unique<fasttgba_product>(in->system.get(), in->right.get());
    in->explored = in->product.get();
    return in;
  }

  // One input alive at a time: building the next drops it.
  std::string current_name;
  std::unique_ptr<input> current;

  const fasttgba*
  input_named(const std::string& name,
              const std::function<std::unique_ptr<input>()>& build)
  {
    if (name != current_name)
      {
        current.reset();
        current = build();
        current_name = name;
        // The input refers to formulas and the BDD package, whose tables
        // are function-local statics made after this file's globals: drop
        // it before they go, not after.
        static const int dropped_at_exit =
          std::atexit([] { current.reset(); });
        (void) dropped_at_exit;
      }
    return current->explored;
  }

  struct family
  {
    std::string name;
    std::function<std::unique_ptr<input>()> build;
  };

  std::vector<family>
  families()
  {
    return {
      {"random_1e5_empty", [] { return random_input(100000, false); }},
      {"random_1e5_accepting", [] { return random_input(100000, true); }},
      {"random_1e6_empty", [] { return random_input(1000000, false); }},
      {"layered_1e6_empty", [] { return layered_input(1000000); }},
      {"product_2e4_responses", [] { return product_input(20000); }},
    };
  }

  template <typename C>
  void
  sequential(benchmark::State& state, const family& fam)
  {
    const fasttgba* a = input_named(fam.name, fam.build);
    simple_instance_factory f(a);
    bool answer = false;
    for (auto _ : state)
      {
        C c(&f);
        answer = c.check();
      }
    state.counters["nonempty"] = answer;
  }

  void
  parallel(benchmark::State& state, const family& fam, int policy, int n)
  {
    const fasttgba* a = input_named(fam.name, fam.build);
    simple_instance_factory f(a);
    bool answer = false;
    for (auto _ : state)
      {
        silenced quiet;
        dead_share c(&f, n, static_cast<thread_policy>(policy));
        answer = c.check();
      }
    state.counters["nonempty"] = answer;
  }

  // Every benchmark of a family is registered before the next family's, so
  // that each input is built once.
  int registered = [] {
    for (const family& fam : families())
      {
        std::string base = fam.name + "/";
        benchmark::RegisterBenchmark((base + "seq/opt_tarjan_ec").c_str(),
                                     sequential<opt_tarjan_ec>, fam)
          ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
        benchmark::RegisterBenchmark((base + "seq/opt_dijkstra_ec").c_str(),
                                     sequential<opt_dijkstra_ec>, fam)
          ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
        benchmark::RegisterBenchmark((base + "seq/unioncheck").c_str(),
                                     sequential<unioncheck>, fam)
          ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
        for (int p = 0; p < policy_count; ++p)
          for (int n : {1, 2, 4, 8})
            if (runnable(p, n))
              benchmark::RegisterBenchmark(
                (base + policy_names[p] + "/" + std::to_string(n)).c_str(),
                parallel, fam, p, n)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(1);
      }
    return 0;
  }();
}
