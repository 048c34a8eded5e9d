#pragma once

#include "fasttgbaalgos/ec/deadstore.hh"
#include "fasttgbaalgos/ec/sequential_ec.hh"
#include "fasttgbaalgos/ec/search.hh"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace vesk
{
  // Tarjan's decomposition that counts the states all of whose incoming
  // transitions come from the state that discovered them (the initial
  // state never counts), and how many of those form a component alone.
  // check() always answers false.  Options: "-ds", "+ds" or "".
  class ingoing : public sequential_ec
  {
  public:
    ingoing(instance_automaton_factory* i, std::string option = "");
    bool check() override;
    ~ingoing() override;

    void enter_initial_state();
    void enter_state(const fasttgba_state* s, const fasttgba_state* p);
    bool merge_on_back_edge(const fasttgba_state* d);
    void leave_state();
    void explore();
    int state_status(const fasttgba_state* d) const;
    // "A/B (C)": A states entered only from their discoverer, B states
    // visited, C of the A alone in their component.
    std::string statistics_csv() const;

  private:
    struct ingoing_record
    {
      bool other_ingoing;
      const fasttgba_state* predecessor;
      bool trivial;
    };

    std::vector<dfs_entry> todo;
    std::vector<const fasttgba_state*> live;
    state_index_map H;
    std::unique_ptr<deadstore> deadstore_;
    std::unordered_map<const fasttgba_state*, ingoing_record,
                       fasttgba_state_ptr_hash, fasttgba_state_ptr_equal>
      records;
    std::vector<int> dstack_;
  };
}
