#pragma once

#include "fasttgba/markset.hh"
#include "fasttgbaalgos/ec/deadstore.hh"
#include "fasttgbaalgos/ec/sequential_ec.hh"
#include "fasttgbaalgos/ec/root_stack.hh"
#include "fasttgbaalgos/ec/search.hh"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vesk
{
  // Dijkstra's path-based decomposition into strongly connected components:
  // a stack of the roots of the open components, merged on back edges.  It
  // ignores the marks and check() always answers false.  Options: "-cs" or
  // "+cs" for a plain or compressed root stack, "-ds" or "+ds" for dead
  // states kept in the map or in a dead store; "" is "+cs+ds".
  class dijkstra_scc : public sequential_ec
  {
  public:
    dijkstra_scc(instance_automaton_factory* i, std::string option = "");
    bool check() override;
    ~dijkstra_scc() override;

    virtual void enter_state(const fasttgba_state* s);
    virtual void leave_state();
    virtual bool merge_on_back_edge(const fasttgba_state* d);
    virtual void explore();
    int state_status(const fasttgba_state* d) const;
    std::string statistics_csv() const;

  protected:
    std::vector<dfs_entry> todo;
    std::vector<const fasttgba_state*> live;
    std::unique_ptr<stack_of_roots> roots_;
    std::unique_ptr<deadstore> deadstore_;
    state_index_map H;
    std::unique_ptr<markset> empty_;
  };
}
