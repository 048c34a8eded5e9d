// The sequential emptiness checks of fast automata, in every option, on
// random automata (empty and not), a long chain and products of a random
// system with converted response properties; the conversion of those
// properties on its own.  Each check reports the states it entered per
// second and the peak resident size of the process so far.  Every family
// is converted from ordinary automata, and the Couvreur99 check runs on
// those for comparison.
//
// Families are built one at a time, when their first benchmark runs, and
// dropped when the next family is built; run a family alone with
// --benchmark_filter to read its own peak memory.

#include "measure.hh"

#include "fasttgba/acc_dict.hh"
#include "fasttgba/ap_dict.hh"
#include "fasttgba/cube.hh"
#include "fasttgba/fasttgba_explicit.hh"
#include "fasttgba/fasttgba_product.hh"
#include "fasttgba/markset.hh"
#include "fasttgbaalgos/ec/dijkstra_scc.hh"
#include "fasttgbaalgos/ec/dijkstracheck.hh"
#include "fasttgbaalgos/ec/lazycheck.hh"
#include "fasttgbaalgos/ec/stats.hh"
#include "fasttgbaalgos/ec/tarjan_scc.hh"
#include "fasttgbaalgos/ec/union_scc.hh"
#include "fasttgbaalgos/ec/unioncheck.hh"
#include "fasttgbaalgos/ec/opt/opt_dijkstra_scc.hh"
#include "fasttgbaalgos/ec/opt/opt_ndfs.hh"
#include "fasttgbaalgos/ec/opt/opt_tarjan_scc.hh"
#include "fasttgbaalgos/stats_dfs.hh"
#include "fasttgbaalgos/tgba2fasttgba.hh"
#include "ltlast/allnodes.hh"
#include "parser/default_environment.hh"
#include "tgba/bdddict.hh"
#include "tgba/tgbaexplicit.hh"
#include "tgba/tgbaproduct.hh"
#include "tgbaalgos/emptiness.hh"
#include "tgbaalgos/emptiness_stats.hh"
#include "tgbaalgos/gtec/gtec.hh"
#include "tgbaalgos/mtl2tgba_fm.hh"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
  using namespace vesk;

  double
  peak_rss_mib()
  {
    return vesk::bench::peak_rss_bytes() / (1024.0 * 1024.0);
  }

  ltl::formula*
  prop(const std::string& name, int i)
  {
    return ltl::default_environment::singleton().lookup(name
                                                        + std::to_string(i));
  }

  // G(p_i -> F q_i) for i < n.
  ltl::formula*
  responses(int n)
  {
    using namespace ltl;
    auto* v = new multop::vec;
    for (int i = 0; i < n; ++i)
      {
        formula* p = prop("p", i);
        formula* q = prop("q", i);
        formula* fq = unop::intern(unop::F, q);
        v->push_back(
          unop::intern(unop::G, binop::intern(binop::Implies, p, fq)));
      }
    return multop::intern(multop::And, v);
  }

  // Everything one family needs, kept alive while its benchmarks run.
  // Every family starts from ordinary automata: the fast automaton the
  // checks explore is their conversion (a product of conversions), and the
  // ordinary automaton (a product of the originals) is what the
  // Couvreur99 check explores.
  struct family
  {
    ap_dict aps;
    acc_dict accs;
    std::unique_ptr<bdd_dict> dict = std::make_unique<bdd_dict>();
    std::unique_ptr<tgba> property;
    std::unique_ptr<tgba> system;
    std::unique_ptr<tgba> ordinary_product;
    std::unique_ptr<fasttgbaexplicit> left;
    std::unique_ptr<fasttgbaexplicit> right;
    std::unique_ptr<fasttgba_product> product;
    const fasttgba* explored = nullptr;
    const tgba* ordinary = nullptr;
    // Milliseconds spent converting the ordinary automata.
    double conversion_ms = 0;

    ~family()
    {
      // The conversions and products refer to the originals.
      product.reset();
      ordinary_product.reset();
    }
  };

  std::unique_ptr<fasttgbaexplicit>
  timed_conversion(family& f, const tgba* a)
  {
    auto start = std::chrono::steady_clock::now();
    std::unique_ptr<fasttgbaexplicit> res(fasttgba_from_tgba(a, f.aps, f.accs));
    std::chrono::duration<double, std::milli> spent =
      std::chrono::steady_clock::now() - start;
    f.conversion_ms += spent.count();
    return res;
  }

  // The acceptance variable of the one condition "m0" of a random
  // automaton or chain, claimed for a.
  bdd
  mark_variable(family& f, tgba_explicit_number& a)
  {
    ltl::formula* m = ltl::default_environment::singleton().lookup("m0");
    bdd v = bdd_ithvar(f.dict->claim_acceptance_var(m, &a));
    m->release();
    a.adopt_acceptance_conditions(v);
    return v;
  }

  // The proposition variables of p0, q0, p1, q1, ... (props of them),
  // claimed for a.
  std::vector<bdd>
  proposition_variables(family& f, const tgba& a, int props)
  {
    std::vector<bdd> vars;
    for (int i = 0; static_cast<int>(vars.size()) < props; ++i)
      for (const char* name : {"p", "q"})
        if (static_cast<int>(vars.size()) < props)
          {
            ltl::formula* p = prop(name, i);
            vars.push_back(
              bdd_ithvar(f.dict->claim_proposition_var(p, &a)));
            p->release();
          }
    return vars;
  }

  // n states, each with out_degree transitions to random states under
  // random conjunctions of literals over the first props propositions; a
  // transition carries the acceptance condition "m0" with probability
  // marked.
  std::unique_ptr<tgba_explicit_number>
  random_automaton(family& f, int n, int out_degree, int props, double marked,
                   unsigned seed)
  {
    auto a = std::make_unique<tgba_explicit_number>(f.dict.get());
    bdd m0 = mark_variable(f, *a);
    std::vector<bdd> vars = proposition_variables(f, *a, props);
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> target(0, n - 1);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int s = 0; s < n; ++s)
      a->intern_state(s);
    for (int s = 0; s < n; ++s)
      for (int k = 0; k < out_degree; ++k)
        {
          bdd cond = bddtrue;
          for (const bdd& v : vars)
            {
              double r = unit(gen);
              if (r < 0.3)
                cond &= v;
              else if (r < 0.6)
                cond &= !v;
            }
          bool mark = unit(gen) < marked;
          explicit_transition& t = a->append_transition(s, target(gen));
          t.condition = cond;
          if (mark)
            t.acceptance_conditions = m0;
        }
    return a;
  }

  std::unique_ptr<family>
  random_family(int n, bool nonempty)
  {
    auto f = std::make_unique<family>();
    f->system = random_automaton(*f, n, 2, 0, nonempty ? 0.05 : 0.0, 1);
    f->left = timed_conversion(*f, f->system.get());
    f->explored = f->left.get();
    f->ordinary = f->system.get();
    return f;
  }

  std::unique_ptr<family>
  chain_family(int n)
  {
    auto f = std::make_unique<family>();
    auto a = std::make_unique<tgba_explicit_number>(f->dict.get());
    mark_variable(*f, *a);
    a->intern_state(0);
    for (int s = 0; s + 1 < n; ++s)
      a->append_transition(s, s + 1);
    f->system = std::move(a);
    f->left = timed_conversion(*f, f->system.get());
    f->explored = f->left.get();
    f->ordinary = f->system.get();
    return f;
  }

  // The property of G(p_i -> F q_i), i < n, translated, with its
  // propositions registered p0, q0, p1, q1, ... first.
  void
  translate_responses(family& f, int n)
  {
    for (int i = 0; i < n; ++i)
      for (const char* name : {"p", "q"})
        {
          ltl::formula* p = prop(name, i);
          f.aps.proposition_id(dynamic_cast<const ltl::atomic_prop*>(p));
          p->release();
        }
    ltl::formula* r = responses(n);
    f.property.reset(mtl2tgba_fm(r, f.dict.get()));
    r->release();
  }

  std::unique_ptr<family>
  product_family(int n)
  {
    auto f = std::make_unique<family>();
    translate_responses(*f, n);
    f->system = random_automaton(*f, 2000, 2, 2 * n, 0.0, 2);
    f->left = timed_conversion(*f, f->system.get());
    f->right = timed_conversion(*f, f->property.get());
    f->product = std::make_unique<fasttgba_product>(f->left.get(),
                                                    f->right.get());
    f->explored = f->product.get();
    f->ordinary_product = std::make_unique<tgba_product>(f->system.get(),
                                                         f->property.get());
    f->ordinary = f->ordinary_product.get();
    return f;
  }

  // The family in use; building the next one drops it.
  std::string current_name;
  std::unique_ptr<family> current;

  const family&
  family_named(const std::string& name,
               const std::function<std::unique_ptr<family>()>& build)
  {
    if (name != current_name)
      {
        current.reset();
        current = build();
        current_name = name;
        // The family refers to formulas and the BDD package, whose tables
        // are function-local statics made after this file's globals: drop
        // it before they go, not after.
        static const int dropped_at_exit =
          std::atexit([] { current.reset(); });
        (void) dropped_at_exit;
      }
    return *current;
  }

  using vesk::bench::counted_ndfs;
  using vesk::bench::entered;

  // The statistics check's line starts with its count of states.
  std::int64_t
  entered(const stats& c)
  {
    return std::stoll(c.statistics_csv());
  }

  struct check_runner
  {
    std::string name;
    std::vector<std::string> options;
    // Refuses automata with more marks.
    unsigned max_marks;
    // Runs the check once; returns its answer and the states it entered.
    std::function<std::pair<bool, std::int64_t>(instance_automaton_factory*,
                                                const std::string&)>
      run;
  };

  template <typename C, typename... Extra>
  check_runner
  runner(std::string name, std::vector<std::string> options,
         unsigned max_marks, Extra... extra)
  {
    return {std::move(name), std::move(options), max_marks,
            [=](instance_automaton_factory* f, const std::string& o) {
              C c(f, o, extra...);
              bool answer = c.check();
              return std::pair{answer, entered(c)};
            }};
  }

  std::vector<check_runner>
  checks()
  {
    std::vector<std::string> cs_ds = {"-cs-ds", "-cs+ds", "+cs-ds",
                                      "+cs+ds"};
    std::vector<std::string> ds = {"-ds", "+ds"};
    std::vector<std::string> cs = {"-cs", "+cs"};
    unsigned any = ~0u;
    return {
      runner<tarjan_scc>("tarjan_scc", ds, any),
      runner<dijkstra_scc>("dijkstra_scc", cs_ds, any),
      runner<dijkstracheck>("dijkstracheck", cs_ds, any),
      runner<opt_tarjan_scc>("opt_tarjan_scc", cs, any, false, 0),
      runner<opt_tarjan_ec>("opt_tarjan_ec", cs, any, false, 0),
      runner<opt_dijkstra_scc>("opt_dijkstra_scc", cs, any, false, 0),
      runner<opt_dijkstra_ec>("opt_dijkstra_ec", cs, any, false, 0),
      runner<opt_dijkstra_ec>("opt_dijkstra_ec_swarm", {"+cs"}, any, true, 1),
      runner<union_scc>("union_scc", cs_ds, any),
      runner<unioncheck>("unioncheck", cs, any),
      runner<tarjanunioncheck>("tarjanunioncheck", cs, any),
      runner<lazycheck>("lazycheck", ds, any),
      runner<stats>("stats", ds, any, false),
      runner<counted_ndfs>("opt_ndfs", cs, 1, false, 0),
    };
  }

  // The Couvreur99 check on the ordinary automata the family's fast
  // automaton was converted from.  Its shy variant is left out: its first
  // pass is quadratic on these graphs.
  void
  register_couvreur99(const std::string& name,
                      const std::function<std::unique_ptr<family>()>& build)
  {
    benchmark::RegisterBenchmark(
        (name + "/couvreur99").c_str(),
        [=](benchmark::State& bs) {
          const family& fam = family_named(name, build);
          std::int64_t states = 0;
          bool answer = false;
          for (auto _ : bs)
            {
              std::unique_ptr<emptiness_check> c(
                new_couvreur99_check(fam.ordinary));
              std::unique_ptr<emptiness_check_result> r(c->check());
              answer = r != nullptr;
              states += *c->get_statistics()->get("states");
            }
          bs.counters["states/s"] =
            benchmark::Counter(double(states), benchmark::Counter::kIsRate);
          bs.counters["states"] = double(states) / double(bs.iterations());
          bs.counters["nonempty"] = answer;
          bs.counters["peak_MiB"] = peak_rss_mib();
        })
        ->Unit(benchmark::kMillisecond);
  }

  void
  register_family(const std::string& name, unsigned marks,
                  std::function<std::unique_ptr<family>()> build)
  {
    for (const check_runner& c : checks())
      {
        if (marks > c.max_marks)
          continue;
        for (const std::string& option : c.options)
          benchmark::RegisterBenchmark(
            (name + "/" + c.name + "/" + option).c_str(),
            [=](benchmark::State& bs) {
              const family& fam = family_named(name, build);
              simple_instance_factory factory(fam.explored);
              std::int64_t states = 0;
              bool answer = false;
              for (auto _ : bs)
                {
                  auto [found, n] = c.run(&factory, option);
                  answer = found;
                  states += n;
                }
              bs.counters["states/s"] =
                benchmark::Counter(double(states), benchmark::Counter::kIsRate);
              bs.counters["states"] =
                double(states) / double(bs.iterations());
              bs.counters["nonempty"] = answer;
              bs.counters["convert_ms"] = fam.conversion_ms;
              bs.counters["peak_MiB"] = peak_rss_mib();
            })
            ->Unit(benchmark::kMillisecond);
      }
    register_couvreur99(name, build);
  }

  // The conversion of the translated properties.
  void
  register_conversions()
  {
    for (int n = 2; n <= 5; ++n)
      benchmark::RegisterBenchmark(
        ("convert/responses/" + std::to_string(n)).c_str(),
        [n](benchmark::State& bs) {
          family f;
          translate_responses(f, n);
          std::size_t states = 0;
          for (auto _ : bs)
            {
              std::unique_ptr<fasttgbaexplicit> a(
                fasttgba_from_tgba(f.property.get(), f.aps, f.accs));
              benchmark::DoNotOptimize(a.get());
              bs.PauseTiming();
              stats_dfs count(a.get());
              count.traverse();
              states = std::stoul(count.report());
              bs.ResumeTiming();
            }
          bs.counters["states"] = double(states);
          bs.counters["marks"] = double(f.accs.size());
          bs.counters["peak_MiB"] = peak_rss_mib();
        })
        ->Unit(benchmark::kMillisecond);
  }

  struct registration
  {
    registration()
    {
      register_conversions();
      for (int n : {100000, 1000000})
        for (bool nonempty : {false, true})
          register_family(
            "random" + std::to_string(n) + (nonempty ? "/nonempty" : "/empty"),
            1, [=] { return random_family(n, nonempty); });
      register_family("chain1000000", 1, [] { return chain_family(1000000); });
      for (int n = 2; n <= 5; ++n)
        register_family("product/responses" + std::to_string(n), n,
                        [=] { return product_family(n); });
    }
  } registered;
}
