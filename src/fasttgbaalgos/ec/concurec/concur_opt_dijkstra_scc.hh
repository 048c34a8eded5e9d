#pragma once

#include "fasttgbaalgos/ec/concurec/concur_scc_worker.hh"
#include "fasttgbaalgos/ec/opt/opt_dijkstra_scc.hh"

#include <cstdint>
#include <string>

namespace vesk
{
  // Dijkstra's search as a parallel worker: each root popped by a merge is
  // united with the back edge's destination in the shared union-find, and
  // a closed component is made dead there.  It only decomposes: check()
  // answers false.
  class concur_opt_dijkstra_scc : public concur_scc_worker<opt_dijkstra_scc>
  {
  public:
    concur_opt_dijkstra_scc(instance_automaton_factory* i, uf* u, int tid,
                            shared_flag* stop, shared_flag* stop_strong,
                            bool swarming, std::string option = "");

    bool merge_on_back_edge(const fasttgba_state* d) override;
    std::string statistics_csv() override;

  protected:
    void root_merged(const fasttgba_state* d, const fasttgba_state* root,
                     const markset& m) override;
  };

  // The emptiness check on the same worker: the roots carry the marks of
  // their components into the union-find.
  class concur_opt_dijkstra_ec : public concur_opt_dijkstra_scc
  {
  public:
    concur_opt_dijkstra_ec(instance_automaton_factory* i, uf* u, int tid,
                           shared_flag* stop, shared_flag* stop_strong,
                           bool swarming, std::string option = "");

    bool merge_on_back_edge(const fasttgba_state* d) override;
    std::string statistics_csv() override;
    // Pops from the stack the states the union-find shows dead, and the
    // live states above the last of them.
    virtual void unwind_dead_states();

  private:
    std::int32_t unwinds_ = 0;
  };
}
