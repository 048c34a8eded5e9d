#pragma once

#include "fasttgbaalgos/ec/sequential_ec.hh"
#include "fasttgbaalgos/ec/packed_state.hh"
#include "fasttgbaalgos/ec/search.hh"
#include "fasttgbaalgos/ec/state_map.hh"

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
      // The state, or its key in H once kept packed.
      const fasttgba_state* state;
      std::unique_ptr<fasttgba_succ_iterator> lasttr;
      // Every successor seen so far is red.
      bool allred;
      // The tag of the state in H, which finds a packed key again.
      std::uint32_t tag = 0;
    };

    // Keeps the state of e packed in H and in e when H alone holds it.
    void pack(entry& e);
    // Once its iterator is made, the state of e is only compared again,
    // unless it was entered by an accepting transition: leaving it then
    // starts a nested search from it.
    void expanded(entry& e);
    // The colour of the state of e.
    int& colour_value(const entry& e);
    // The current transition of it carries every mark.
    static bool accepting(const fasttgba_succ_iterator& it);

    // H's values are colours.  A product state that left the blue search
    // is only ever compared again, and H alone holds it: H keeps it packed
    // (see packed_state.hh).
    using colour_map = fast_state_hash_map<int, same_key>;
    static colour colour_of(int v) { return static_cast<colour>(v & 3); }
    static void paint(int& v, colour c) { v = (v & ~3) | c; }

    std::vector<entry> todo;
    colour_map H;
    bool swarming_;
    int seed_;
  };
}
