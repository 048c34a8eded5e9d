#pragma once

#include "tgbaalgos/emptiness.hh"
#include "tgbaalgos/emptiness_stats.hh"
#include "tgbaalgos/gtec/nsheap.hh"

#include <bdd.h>

#include <iosfwd>
#include <list>
#include <utility>
#include <vector>

namespace vesk
{
  class couvreur99_status;

  // The SCC-based emptiness check: one depth-first search that keeps the
  // stack of open components, merges them as cycles close and stops as
  // soon as one component meets every acceptance condition.  Any number
  // of acceptance conditions.
  //
  // Option "poprem" (default 1): record each fully explored state in its
  // component, so that removing the component marks its states dead from
  // that list instead of walking the automaton again.
  class couvreur99_check : public emptiness_check, public ec_statistics
  {
  public:
    couvreur99_check(const tgba* a, option_values o,
                     const numbered_state_heap_factory* f);
    ~couvreur99_check() override;

    emptiness_check_result* check() override;
    std::ostream& write_statistics(std::ostream& os) const override;

    const couvreur99_status* get_status() const { return ecs_; }
    unsigned get_removed_components() const { return removed_components; }
    // The process's size in pages, 0 when it cannot be read.
    unsigned get_vmsize() const;

  protected:
    // The acceptance conditions of the transition that entered each open
    // component (but the bottom one, for the shy variant).
    using arc_stack = std::vector<bdd>;

    // Marks dead every state of the component whose root is from (the top
    // one, which the caller pops afterwards).
    void remove_component(const state* from);
    // A transition with acceptance acc reached an open state numbered t:
    // every component above t's merges into t's.
    void merge(int t, bdd acc, arc_stack& arc);
    // Done with the state held, numbered number: it goes to its
    // component's rem list, and the component is removed when held is
    // its root.
    void close_state(const state* held, int number, arc_stack& arc);
    // A new result on the search data.
    emptiness_check_result* accepting_result();

    couvreur99_status* ecs_;
    bool poprem_;
    unsigned removed_components = 0;
  };

  // The variant that is "shy" of new states: it queues all successors of a
  // state at once and, by default, first handles those already known.
  //
  // Options: "group" (default 1) folds the stack items of a merged
  // component into its root item; "group2" (default 0, sets "group") puts
  // the folded successors at the front of the root item's queue;
  // "onepass" (default 0) handles successors strictly in queue order.
  class couvreur99_check_shy : public couvreur99_check
  {
  public:
    couvreur99_check_shy(const tgba* a, option_values o,
                         const numbered_state_heap_factory* f);
    ~couvreur99_check_shy() override;

    emptiness_check_result* check() override;

    // A listing of the depth-first stack, for debugging.
    void dump_queue(std::ostream& os) const;

  protected:
    struct successor
    {
      bdd acc;
      // Owned by the entry until the heap takes it or it is given back.
      const state* s;
    };

    using succ_queue = std::list<successor>;

    struct todo_item
    {
      const state* s;
      int n;
      succ_queue q;
    };

    // The look-up of the search; the heap's by default.
    virtual numbered_state_heap::state_index_p lookup_state(const state* s);

    // Appends the item of s (held by the heap), its successors queued.
    void push_item(const state* s, int n);
    // Gives back the state of a queued entry unless the heap holds it.
    void drop_entry(const state* s);
    // Empties the stack and the rem lists once a result is found.
    void clear_todo();

    arc_stack arc;
    int num = 1;
    succ_queue::iterator pos;
    std::list<todo_item> todo;
    bool group_;
    bool group2_;
    bool onepass_;

  private:
    // The search steps of a known and of a new successor; the first returns
    // a result when the merge made the component accepting.
    emptiness_check_result*
    known_successor(succ_queue::iterator entry,
                    numbered_state_heap::state_index_p sip, const bdd& all);
    void new_successor(succ_queue::iterator entry);
    // Folds the items of the top component into its root item.
    void fold_merged_items();
    // Pops the last item; false when it was the initial state's.
    bool backtrack();
  };

  // A new check on a, owned by the caller: the shy variant when o's
  // "shy" is non-zero, else the plain one.
  emptiness_check* new_couvreur99_check(
    const tgba* a, option_values o = option_values(),
    const numbered_state_heap_factory* f =
      numbered_state_heap_hash_map_factory::shared_instance());
}
