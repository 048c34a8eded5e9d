#pragma once

#include "fasttgbaalgos/ec/sequential_ec.hh"
#include "fasttgbaalgos/ec/search.hh"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vesk
{
  // The nested depth-first emptiness check for automata with at most one
  // mark.  The blue search colours the states on its stack cyan and the
  // states it left blue; an accepting transition into a cyan state closes a
  // cycle at once, and leaving a state entered by an accepting transition,
  // or meeting an accepting transition into a blue state, starts a red
  // search that looks for a cyan state.  A state whose successors are all
  // red turns red without a red search.  It explores the strong part of its
  // instance.  Options "-cs", "+cs" and "" are accepted and change nothing.
  class opt_ndfs : public sequential_ec
  {
  public:
    enum colour
    {
      blue = 0,
      cyan = 1,
      red = 2,
    };

    opt_ndfs(instance_automaton_factory* i, std::string option = "",
             bool swarming = false, int seed = 0);
    bool check() override;
    ~opt_ndfs() override;

    virtual void enter_state(const fasttgba_state* s);
    virtual void leave_state();
    virtual bool merge_on_back_edge(const fasttgba_state* d);
    virtual void explore();
    virtual void nested_dfs(const fasttgba_state* s);
    // 0 blue or cyan, 1 red, 2 never coloured.
    virtual int state_status(const fasttgba_state* state);

    void enter_initial_state();
    // "max_dfs_depth,0".
    std::string statistics_csv() const;

  protected:
    struct entry
    {
      const fasttgba_state* state;
      std::unique_ptr<fasttgba_succ_iterator> lasttr;
      // Every successor seen so far is red.
      bool allred;
    };

    // The current transition of it carries every mark.
    static bool accepting(const fasttgba_succ_iterator& it);

    std::vector<entry> todo;
    state_index_map H;
    bool swarming_;
    int seed_;
  };
}
