#pragma once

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
  // Tarjan's decomposition with the low-links on a generic stack (plain with
  // "-cs", compressed with "+cs" or "") and an always present dead store:
  // the map H holds only the open states, numbered 0 to its size - 1, and
  // live holds the states that left the depth-first stack while their
  // component stayed open.  check() always answers false.  With swarming,
  // successors are visited in an order drawn from seed.
  //
  // Every step is virtual with a fixed contract so that parallel workers
  // can replace single steps: explore() calls the others through their
  // virtual operations; leave_state() runs only when the top iterator is
  // done; merge_on_back_edge() runs only for a successor that
  // state_status() found live, with todo unchanged since.  explore() keeps
  // every state it expanded packed (see pack_expanded()), so that todo,
  // live and H then hold keys rather than states: a worker that needs the
  // states themselves replaces explore().
  class opt_tarjan_scc : public sequential_ec
  {
  public:
    opt_tarjan_scc(instance_automaton_factory* i, std::string option = "",
                   bool swarming = false, int seed = 0);
    bool check() override;
    ~opt_tarjan_scc() override;

    virtual void enter_state(const fasttgba_state* s);
    virtual void leave_state();
    virtual bool merge_on_back_edge(const fasttgba_state* d);
    virtual void explore();
    virtual int state_status(const fasttgba_state* d);

    void enter_initial_state();
    std::string statistics_csv() const;

  protected:
    // The low-link update of a back edge to d; with_marks adds the edge's
    // marks to the top entry.  True when the top entry then holds every
    // mark.
    bool lower_low_link(const fasttgba_state* d, bool with_marks);
    // Pops the top state, closing its component when it is a root, else
    // handing its low-link (and with_marks its marks and those of the tree
    // edge to it) to its parent.  True when with_marks and the parent then
    // holds every mark.
    bool leave_top(bool with_marks);
    // Closes the component rooted at s, numbered k, which just left the
    // stack: its states move to the dead store (parallel workers keep them
    // in a shared structure instead).  True when s was alone in it.
    virtual bool close_root(const fasttgba_state* s, int k);

    std::vector<dfs_entry> todo;
    std::unique_ptr<generic_stack> dstack_;
    std::vector<const fasttgba_state*> live;
    live_index_memo live_lookup_;
    state_index_map H;
    std::unique_ptr<deadstore> deadstore_;
    bool swarming_;
    int seed_;
  };

  // The emptiness check on the same search: marks travel with the
  // low-links, and a counterexample is reported as soon as one entry holds
  // every mark (on a back edge, or when a state hands its marks to its
  // parent).
  class opt_tarjan_ec : public opt_tarjan_scc
  {
  public:
    opt_tarjan_ec(instance_automaton_factory* i, std::string option = "",
                  bool swarming = false, int seed = 0);

    void leave_state() override;
    bool merge_on_back_edge(const fasttgba_state* d) override;
  };
}
