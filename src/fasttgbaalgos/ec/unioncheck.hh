#pragma once

#include "fasttgbaalgos/ec/sequential_ec.hh"
#include "fasttgbaalgos/ec/root_stack.hh"
#include "fasttgbaalgos/ec/union_find.hh"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vesk
{
  // The emptiness check on Dijkstra's scheme with the components in a
  // union-find that recycles identifiers: the root stack (plain with "-cs",
  // compressed with "+cs" or "") holds {todo position, marks} per open
  // component, and a merge that gathers every mark is a counterexample.
  //
  // Parallel workers derive from this class and replace explore(); they
  // rely on these contracts: enter_state() takes over the reference of its
  // state, adds it to uf and pushes it; leave_state() pops the top and makes
  // a closed component dead; merge_on_back_edge() runs only for a successor
  // that uf's state_status() has just classified live (it takes the
  // successor's identifier from there) and says whether the merged
  // component holds every mark.
  class unioncheck : public sequential_ec
  {
  public:
    unioncheck(instance_automaton_factory* i, std::string option = "");
    bool check() override;
    ~unioncheck() override;

    virtual void enter_initial_state();
    // Returns the memory estimate.
    virtual int enter_state(const fasttgba_state* s);
    virtual void leave_state();
    virtual bool merge_on_back_edge(const fasttgba_state* d);
    // Returns when todo is empty or a counterexample was found.
    virtual void explore();

    std::string statistics_csv() const;

  protected:
    struct entry
    {
      const fasttgba_state* state;
      std::unique_ptr<fasttgba_succ_iterator> lasttr;
      // The state's identifier in uf.
      int position = 0;
    };

    std::vector<entry> todo;
    std::unique_ptr<generic_stack> roots_;
    std::unique_ptr<setOfDisjointSetsIPC_LRPC_MS_Dead> uf;
    int memory_factor_ = 4;
  };

  // The emptiness check on Tarjan's scheme over the same union-find: one
  // {low-link, marks} entry per todo entry, the low-links being union-find
  // identifiers; marks travel to the parent when a state is left.
  class tarjanunioncheck : public unioncheck
  {
  public:
    tarjanunioncheck(instance_automaton_factory* i, std::string option = "");

    int enter_state(const fasttgba_state* s) override;
    void leave_state() override;
    bool merge_on_back_edge(const fasttgba_state* d) override;
  };
}
