#pragma once

#include "fasttgba/markset.hh"
#include "fasttgbaalgos/ec/sequential_ec.hh"
#include "fasttgbaalgos/ec/root_stack.hh"
#include "fasttgbaalgos/ec/union_find.hh"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vesk
{
  // Dijkstra's decomposition into strongly connected components with the
  // components kept in a union-find: a merge unites the states of the
  // merged components, leaving a root makes its set dead.  It ignores the
  // marks and check() always answers false.  Options: "-cs"/"+cs" for a
  // plain or compressed root stack, "-ds" for the union-find that keeps
  // dead sets, "+ds" for the one that recycles identifiers and keeps dead
  // states in a dead store; "" is "+cs+ds".
  class union_scc : public sequential_ec
  {
  public:
    union_scc(instance_automaton_factory* i, std::string option = "");
    bool check() override;
    ~union_scc() override;

    virtual int enter_state(const fasttgba_state* s);
    virtual void leave_state();
    virtual bool merge_on_back_edge(const fasttgba_state* d);
    virtual void explore();

    std::string statistics_csv() const;

  protected:
    struct entry
    {
      const fasttgba_state* state;
      std::unique_ptr<fasttgba_succ_iterator> lasttr;
    };

    std::vector<entry> todo;
    std::unique_ptr<stack_of_roots> roots_;
    std::unique_ptr<union_find> uf;
    std::unique_ptr<markset> empty_;
    int memory_factor_;
  };
}
