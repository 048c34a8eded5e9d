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
  // Dijkstra's decomposition with the roots on a generic stack (plain with
  // "-cs", compressed with "+cs" or "") whose entries are todo indexes with
  // the marks of their component, and an always present dead store: H holds
  // only the open states, numbered 0 to its size - 1.  check() always
  // answers false.  With swarming, successors are visited in an order drawn
  // from seed.
  //
  // Every step is virtual with a fixed contract so that parallel workers
  // can replace single steps: check() calls enter_initial_state() and
  // explore(); explore() calls the others through their virtual
  // operations; leave_state() runs only when the top iterator is done;
  // merge_on_back_edge() runs only for a successor that state_status()
  // found live, with todo unchanged since.  explore() keeps every state it
  // expanded packed (see pack_expanded()), so that todo, live and H then
  // hold keys rather than states: a worker that needs the states
  // themselves replaces explore().
  class opt_dijkstra_scc : public sequential_ec
  {
  public:
    opt_dijkstra_scc(instance_automaton_factory* i, std::string option = "",
                     bool swarming = false, int seed = 0);
    bool check() override;
    ~opt_dijkstra_scc() override;

    virtual void enter_initial_state();
    virtual void enter_state(const fasttgba_state* s);
    virtual void leave_state();
    virtual bool merge_on_back_edge(const fasttgba_state* d);
    virtual void explore();
    virtual int state_status(const fasttgba_state* d);

    std::string statistics_csv() const;

  protected:
    // The merge of a back edge to d; with_marks unites the marks of the
    // merged components and of the edges between them.  Returns whether
    // the merged component carries every mark (an accepting cycle).
    bool merge(const fasttgba_state* d, bool with_marks);
    // Closes the component rooted at s, numbered k, which just left the
    // stack: its states move to the dead store (parallel workers keep them
    // in a shared structure instead).  True when s was alone in it.
    virtual bool close_root(const fasttgba_state* s, int k);
    // Called by merge() for each root it pops into the merged component,
    // the top one first, then each root below down to the one that stays:
    // d is the back edge's destination, root the popped root's state and m
    // the marks gathered so far.  Parallel workers pass the union on.
    virtual void
    root_merged(const fasttgba_state* d, const fasttgba_state* root,
                const markset& m)
    {
      (void) d;
      (void) root;
      (void) m;
    }

    std::vector<dfs_entry> todo;
    std::vector<const fasttgba_state*> live;
    live_index_memo live_lookup_;
    std::unique_ptr<generic_stack> roots_;
    std::unique_ptr<deadstore> deadstore_;
    state_index_map H;
    std::unique_ptr<markset> empty_;
    bool swarming_;
    int seed_;
  };

  // The emptiness check on the same search: each root carries the marks of
  // its component and of the edges inside it, and a merge that yields every
  // mark is a counterexample.
  class opt_dijkstra_ec : public opt_dijkstra_scc
  {
  public:
    opt_dijkstra_ec(instance_automaton_factory* i, std::string option = "",
                    bool swarming = false, int seed = 0);

    bool merge_on_back_edge(const fasttgba_state* d) override;
  };
}
