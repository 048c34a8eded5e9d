#pragma once

#include "fasttgbaalgos/ec/deadstore.hh"
#include "fasttgbaalgos/ec/sequential_ec.hh"
#include "fasttgbaalgos/ec/search.hh"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vesk
{
  // Tarjan's decomposition of the reachable part of an automaton into
  // strongly connected components, iterative, ignoring the marks.  It is
  // the baseline of the other checks: check() always answers false and the
  // statistics line tells the cost of the decomposition.  Options: "-ds"
  // keeps dead states in the map at -1, "+ds" or "" moves them to a dead
  // store.
  class tarjan_scc : public sequential_ec
  {
  public:
    tarjan_scc(instance_automaton_factory* i, std::string option = "");
    bool check() override;
    ~tarjan_scc() override;

    void enter_state(const fasttgba_state* s);
    int state_status(const fasttgba_state* d) const;
    bool merge_on_back_edge(const fasttgba_state* d);
    void leave_state();
    void explore();
    std::string statistics_csv() const;

  protected:
    std::vector<dfs_entry> todo;
    std::vector<int> dstack_;
    std::vector<const fasttgba_state*> live;
    state_index_map H;
    std::unique_ptr<deadstore> deadstore_;
  };
}
