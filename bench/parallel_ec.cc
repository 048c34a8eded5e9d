// The parallel emptiness check under every policy at 1, 2, 4 and 8 threads,
// beside the sequential checks it is built on, on random fast automata of
// 10^5 and 10^6 states (one without accepting cycle, one with), on 10^6
// states in small components, and on a random system times the translation
// of G(p0 -> F q0) & G(p1 -> F q1).  Times are wall-clock (UseRealTime); the
// reports the check prints go to /dev/null.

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

  // Standard output sent to /dev/null for one scope.
  class silenced
  {
  public:
    silenced()
    {
      std::fflush(stdout);
      saved_ = dup(1);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      close(null);
    }
    ~silenced()
    {
      std::fflush(stdout);
      dup2(saved_, 1);
      close(saved_);
    }
    silenced(const silenced&) = delete;
    silenced& operator=(const silenced&) = delete;

  private:
    int saved_;
  };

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

  // Three successors per state under cubes over props propositions; with
  // accepting, one transition in 10^4 carries the mark.
  std::unique_ptr<fasttgbaexplicit>
  random_system(input& in, int n, int props, bool accepting, unsigned seed)
  {
    auto a = std::make_unique<fasttgbaexplicit>(in.aps, in.accs);
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> target(0, n - 1);
    std::uniform_int_distribution<int> literal(0, 2);
    std::uniform_int_distribution<int> rare(0, 9999);
    for (int s = 0; s < n; ++s)
      a->make_state(s);
    for (int s = 0; s < n; ++s)
      for (int k = 0; k < 3; ++k)
        {
          cube c(in.aps);
          for (int p = 0; p < props; ++p)
            if (int l = literal(gen); l == 1)
              c.assign_true(p);
            else if (l == 2)
              c.assign_false(p);
          markset m(in.accs);
          if (accepting && rare(gen) == 0)
            m.include_mark(0);
          a->make_transition(s, target(gen), c, m);
        }
    return a;
  }

  std::unique_ptr<input>
  random_input(int n, bool accepting)
  {
    auto in = std::make_unique<input>();
    in->accs.register_name("m0");
    in->system = random_system(*in, n, 0, accepting, 17);
    in->explored = in->system.get();
    return in;
  }

  // Many small components instead of one giant one: blocks of 10 states,
  // each a cycle, with two edges from every state to random later blocks,
  // so that a worker can close a block and the others skip it.
  std::unique_ptr<input>
  layered_input(int n)
  {
    auto in = std::make_unique<input>();
    in->accs.register_name("m0");
    auto a = std::make_unique<fasttgbaexplicit>(in->aps, in->accs);
    const int block = 10;
    std::mt19937 gen(29);
    for (int s = 0; s < n; ++s)
      a->make_state(s);
    for (int s = 0; s < n; ++s)
      {
        int first = s / block * block;
        int next = first + (s - first + 1) % block;
        a->make_transition(s, next, cube(in->aps), markset(in->accs));
        if (first + block >= n)
          continue;
        std::uniform_int_distribution<int> later(first + block, n - 1);
        for (int k = 0; k < 2; ++k)
          a->make_transition(s, later(gen), cube(in->aps),
                             markset(in->accs));
      }
    in->system = std::move(a);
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
        formula* p = env.lookup("p" + std::to_string(i));
        formula* q = env.lookup("q" + std::to_string(i));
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
    in->system = random_system(*in, n, 4, false, 23);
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

  const char* const policy_names[] = {
    "FULL_TARJAN", "FULL_DIJKSTRA", "MIXED", "FULL_TARJAN_EC",
    "FULL_DIJKSTRA_EC", "MIXED_EC", "DECOMP_EC", "REACHABILITY_EC",
    "DECOMP_EC_SEQ", "DECOMP_TACAS13_TARJAN", "DECOMP_TACAS13_DIJKSTRA",
    "DECOMP_TACAS13_NDFS", "DECOMP_TACAS13_UC13", "DECOMP_TACAS13_TUC13",
    "ASYNC_DIJKSTRA", "W2_ASYNC_DIJKSTRA", "W3_ASYNC_DIJKSTRA",
    "W4_ASYNC_DIJKSTRA", "FINE_GRAIN_DIJKSTRA", "ASYNC_DECOMP_EC_W1",
    "ASYNC_DECOMP_EC_W2", "ASYNC_DECOMP_EC_W3", "ASYNC_DECOMP_EC_SEQ_W1",
    "ASYNC_DECOMP_EC_SEQ_W2", "ASYNC_DECOMP_EC_SEQ_W3"};

  // Whether the policy runs with n threads on an automaton without parts
  // (the nested search needs a strong part; asynchronous ones a producer).
  bool
  runnable(int p, int n)
  {
    static const std::map<int, int> least = {
      {DECOMP_TACAS13_NDFS, 1000}, {ASYNC_DIJKSTRA, 2},
      {W2_ASYNC_DIJKSTRA, 3},      {W3_ASYNC_DIJKSTRA, 4},
      {W4_ASYNC_DIJKSTRA, 5},      {ASYNC_DECOMP_EC_W1, 2},
      {ASYNC_DECOMP_EC_W2, 3},     {ASYNC_DECOMP_EC_W3, 4},
      {ASYNC_DECOMP_EC_SEQ_W1, 2}, {ASYNC_DECOMP_EC_SEQ_W2, 3},
      {ASYNC_DECOMP_EC_SEQ_W3, 4}};
    auto i = least.find(p);
    return i == least.end() || n >= i->second;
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
        for (int p = 0; p < 25; ++p)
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
