#pragma once

#include "fasttgbaalgos/ec/concurec/concur_scc_worker.hh"
#include "fasttgbaalgos/ec/opt/opt_tarjan_scc.hh"

#include <cstdint>
#include <string>

namespace vesk
{
  // Tarjan's search as a parallel worker: a state that leaves the stack is
  // united with its parent in the shared union-find, a back edge unites
  // its two ends, and a closed component is made dead there.  It only
  // decomposes: check() answers false.
  class concur_opt_tarjan_scc : public concur_scc_worker<opt_tarjan_scc>
  {
  public:
    concur_opt_tarjan_scc(instance_automaton_factory* i, uf* u, int tid,
                          shared_flag* stop, shared_flag* stop_strong,
                          bool swarming, std::string option = "");

    void leave_state() override;
    bool merge_on_back_edge(const fasttgba_state* d) override;
    std::string statistics_csv() override;

  protected:
    // Pops the top state as the base does, then unites a state that is no
    // root with its parent; true when with_marks and the parent then holds
    // every mark.
    bool leave_shared(bool with_marks);
    // The base's low-link update followed by the union of d and the top
    // state; true when the top then holds every mark.
    bool merge_shared(const fasttgba_state* d, bool with_marks);
  };

  // The emptiness check on the same worker: marks travel with the
  // low-links into the union-find.
  class concur_opt_tarjan_ec : public concur_opt_tarjan_scc
  {
  public:
    concur_opt_tarjan_ec(instance_automaton_factory* i, uf* u, int tid,
                         shared_flag* stop, shared_flag* stop_strong,
                         bool swarming, std::string option = "");

    void leave_state() override;
    bool merge_on_back_edge(const fasttgba_state* d) override;
    std::string statistics_csv() override;
    // Pops from the stack the states the union-find shows dead, and the
    // live states above the last of them.
    virtual void unwind_dead_states();

  private:
    std::int32_t unwinds_ = 0;
  };
}
