#pragma once

#include "fasttgba/markset.hh"
#include "fasttgbaalgos/ec/deadstore.hh"
#include "fasttgbaalgos/ec/sequential_ec.hh"
#include "fasttgbaalgos/ec/search.hh"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vesk
{
  // The emptiness check on Tarjan's scheme that allocates marks lazily: a
  // low-link entry shares the empty mark set until it must hold marks, a
  // child's private set is handed to its parent instead of being copied,
  // and a counterexample is declared as soon as one entry holds every mark.
  // Options: "-ds", "+ds" or "".
  class lazycheck : public sequential_ec
  {
  public:
    lazycheck(instance_automaton_factory* i, std::string option = "");
    bool check() override;
    ~lazycheck() override;

    void enter_initial_state();
    void enter_state(const fasttgba_state* s);
    bool merge_on_back_edge(const fasttgba_state* d);
    void leave_state();
    void explore();
    int state_status(const fasttgba_state* d) const;
    std::string statistics_csv() const;

  protected:
    struct low_link
    {
      int low;
      // Null while the entry shares the empty set.
      std::unique_ptr<markset> marks;
    };

    // The marks of e, which the caller may read.
    const markset& marks_of(const low_link& e) const;

    std::vector<dfs_entry> todo;
    std::vector<const fasttgba_state*> live;
    state_index_map H;
    std::unique_ptr<deadstore> deadstore_;
    std::vector<low_link> dstack_;
    std::unique_ptr<markset> empty_;
  };
}
