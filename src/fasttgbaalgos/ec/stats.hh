#pragma once

#include "fasttgbaalgos/ec/deadstore.hh"
#include "fasttgbaalgos/ec/sequential_ec.hh"
#include "fasttgbaalgos/ec/search.hh"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace vesk
{
  // Measures an automaton on a Tarjan decomposition: states per strength
  // class (a product state counts with its right component), components by
  // size, trivial, self-loop and accepting components, and out-degrees.
  // check() always answers false; the measures are its statistics line.
  // With ignore_marks a component is accepting only when the automaton has
  // no mark at all.  Options: "-ds", "+ds" or "".
  class stats : public sequential_ec
  {
  public:
    stats(instance_automaton_factory* i, std::string option = "",
          bool ignore_marks = false);
    bool check() override;
    ~stats() override;

    void enter_state(const fasttgba_state* s);
    int state_status(const fasttgba_state* d) const;
    bool merge_on_back_edge(const fasttgba_state* d);
    void leave_state();
    void explore();
    // Twenty fields joined by ",": see the documentation of the class's
    // counters; fields 19 and 20 list the size and out-degree tables in
    // the order of their hash maps.
    std::string statistics_csv() const;

  protected:
    struct root_entry
    {
      int low;
      std::int64_t trivial_depth;
      std::int64_t scc_depth;
      // Transitions followed from the entry's state.
      std::int64_t successor_count;
    };

    // Per component size: components, internal transitions, external
    // transitions, accepting components, and components of strength
    // STRONG_SCC, WEAK_SCC and TERMINAL_SCC.
    using size_counters = std::array<std::int64_t, 7>;

    // Adds the strength of s (and of the right component of a product
    // state) to per_class, indexed by strength tag.
    static void strength_of(const fasttgba_state* s,
                            std::array<int, 5>& per_class);

    std::vector<dfs_entry> todo;
    std::vector<root_entry> dstack_;
    std::unordered_map<int, size_counters> scc_size_table_;
    std::unordered_map<std::int64_t, std::int64_t> degree_histogram_;
    std::vector<const fasttgba_state*> live;
    state_index_map H;
    std::unique_ptr<deadstore> deadstore_;
    std::int64_t strong_state_count_ = 0;
    std::int64_t weak_state_count_ = 0;
    std::int64_t terminal_state_count_ = 0;
    std::int64_t non_accepting_state_count_ = 0;
    std::int64_t self_loop_scc_count_ = 0;
    std::int64_t accepting_self_loop_scc_count_ = 0;
    std::int64_t non_accepting_scc_count_ = 0;
    std::int64_t max_trivial_depth_ = 0;
    std::int64_t max_scc_depth_ = 0;
    bool ignore_marks_;
  };
}
