#pragma once

// Every sequential check of fast automata with its options, so that tests
// can run them all on one automaton.

#include "fasttgbaalgos/ec/dijkstra_scc.hh"
#include "fasttgbaalgos/ec/dijkstracheck.hh"
#include "fasttgbaalgos/ec/ec.hh"
#include "fasttgbaalgos/ec/lazycheck.hh"
#include "fasttgbaalgos/ec/stats.hh"
#include "fasttgbaalgos/ec/tarjan_scc.hh"
#include "fasttgbaalgos/ec/union_scc.hh"
#include "fasttgbaalgos/ec/unioncheck.hh"
#include "fasttgbaalgos/ec/opt/opt_dijkstra_scc.hh"
#include "fasttgbaalgos/ec/opt/opt_ndfs.hh"
#include "fasttgbaalgos/ec/opt/opt_tarjan_scc.hh"

#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

namespace vesk::test
{
  struct check_kind
  {
    std::string name;
    std::vector<std::string> options;
    // Answers the emptiness question; the others only decompose.
    bool decides;
    // The largest number of marks the check accepts.
    unsigned max_marks;
    std::function<std::unique_ptr<ec>(instance_automaton_factory*,
                                      const std::string&)>
      make;
    std::function<std::string(const ec&)> statistics;
    // The statistics column (from 0) that counts the components, or -1.
    int scc_column;
  };

  // How GoogleTest names a check in its reports.
  inline void
  PrintTo(const check_kind& k, std::ostream* os)
  {
    *os << k.name;
  }

  template <typename C>
  check_kind
  kind(std::string name, std::vector<std::string> options, bool decides,
       int scc_column, unsigned max_marks = ~0u)
  {
    return {std::move(name),
            std::move(options),
            decides,
            max_marks,
            [](instance_automaton_factory* f, const std::string& o) {
              return std::unique_ptr<ec>(new C(f, o));
            },
            [](const ec& c) {
              return dynamic_cast<const C&>(c).statistics_csv();
            },
            scc_column};
  }

  inline std::vector<check_kind>
  all_checks()
  {
    std::vector<std::string> cs_ds = {"-cs-ds", "-cs+ds", "+cs-ds", "+cs+ds",
                                      ""};
    std::vector<std::string> ds = {"-ds", "+ds", ""};
    std::vector<std::string> cs = {"-cs", "+cs", ""};
    return {
      kind<tarjan_scc>("tarjan_scc", ds, false, 6),
      kind<dijkstra_scc>("dijkstra_scc", cs_ds, false, 6),
      kind<dijkstracheck>("dijkstracheck", cs_ds, true, -1),
      kind<opt_tarjan_scc>("opt_tarjan_scc", cs, false, 6),
      kind<opt_tarjan_ec>("opt_tarjan_ec", cs, true, -1),
      kind<opt_dijkstra_scc>("opt_dijkstra_scc", cs, false, 6),
      kind<opt_dijkstra_ec>("opt_dijkstra_ec", cs, true, -1),
      kind<union_scc>("union_scc", cs_ds, false, 6),
      kind<unioncheck>("unioncheck", cs, true, -1),
      kind<tarjanunioncheck>("tarjanunioncheck", cs, true, -1),
      kind<lazycheck>("lazycheck", ds, true, -1),
      kind<stats>("stats", ds, false, 3),
      kind<opt_ndfs>("opt_ndfs", cs, true, -1, 1),
    };
  }

  struct run_result
  {
    bool answer;
    std::string line;
  };

  // Builds a check of class C over a with the arguments given after the
  // factory, runs it once and reads its statistics line.
  template <typename C, typename... Args>
  run_result
  run(const fasttgba& a, Args... args)
  {
    simple_instance_factory factory(&a);
    C c(&factory, args...);
    bool answer = c.check();
    return {answer, c.statistics_csv()};
  }

  // The column of a statistics line, counted from 0.
  inline std::string
  column(const std::string& line, int k)
  {
    std::size_t start = 0;
    for (int i = 0; i < k; ++i)
      start = line.find(',', start) + 1;
    return line.substr(start, line.find(',', start) - start);
  }
}
