#pragma once

#include "fasttgbaalgos/ec/concur/cacheline.hh"
#include "fasttgbaalgos/ec/concur/openset.hh"
#include "fasttgbaalgos/ec/concur/queue.hh"
#include "fasttgbaalgos/ec/concur/sharedhashtable.hh"
#include "fasttgbaalgos/ec/concur/uf.hh"
#include "fasttgbaalgos/ec/concurec/concur_ec_stat.hh"
#include "fasttgbaalgos/ec/concurec/withdrawal.hh"
#include "fasttgbaalgos/ec/opt/opt_dijkstra_scc.hh"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vesk
{
  // Kinds of the requests from the asynchronous producers to the
  // consumers.
  enum async_request_kind
  {
    // first: a state of the merged component; second: the state of the
    // root it is merged into; marks: the merged component's marks.
    UNITE_REQUEST = 4,
    // first: the root of a closed component.
    MAKE_DEAD_REQUEST = 8,
    // The producer is done.
    END_REQUEST = 16,
  };

  // The producer of the asynchronous policies: the Dijkstra emptiness
  // check with marks over its own private structures, which sends what it
  // learns (unions with their marks, deaths) on its own list of the queue
  // instead of applying it to the shared union-find, and reads back only
  // the deaths: every state of a set that died, not only the one whose node
  // hangs under the dead node, so that the producers skip what the others
  // closed and the work splits where components close.  A producer
  // allowed to withdraw also puts every state it enters into the
  // union-find, where it sees the states the other producers (directly or
  // through the consumers) put there before: once it walks behind the
  // others (see withdrawal_rule), it leaves without deciding, raising
  // nothing and sending nothing more.  The producer that may not withdraw
  // pays for no insertion.  A producer that decides raises stop_strong when
  // it ends or finds an accepting cycle, and then sends END_REQUEST.
  class dijkstra_async : public concur_ec_stat, public opt_dijkstra_scc
  {
  public:
    dijkstra_async(instance_automaton_factory* i, uf* u, queue* q, int tid,
                   shared_flag* stop, shared_flag* stop_strong, bool swarming,
                   std::string option = "");
    bool check() override;
    ~dijkstra_async() override;
    bool merge_on_back_edge(const fasttgba_state* d) override;
    void explore() override;
    int state_status(const fasttgba_state* d) override;
    void enter_initial_state() override;
    bool has_counterexample() override { return counterexample_found_; }
    std::string statistics_csv() override;
    std::int64_t elapsed_ms() override;
    int
    inserted_states() override
    {
      return withdrawal_.first_entered();
    }
    // The producer may withdraw once it has retraced at least limit states;
    // 0, the default, never.
    void allow_withdrawal(std::int64_t limit) { withdrawal_.allow(limit); }
    // Whether the producer left the search without deciding.
    bool withdrawn() const { return withdrawal_.withdrawn(); }

  protected:
    // Sends the death of the component before it is closed.
    bool close_root(const fasttgba_state* s, int k) override;
    void root_merged(const fasttgba_state* d, const fasttgba_state* root,
                     const markset& m) override;

  private:
    uf* uf_;
    queue* queue_;
    int tid_;
    shared_flag* stop_;
    shared_flag* stop_strong_;
    worker_time start_{};
    worker_time end_{};
    // Counts the states this producer put first into the union-find.
    withdrawal_rule withdrawal_;
  };

  // The consumer of the asynchronous policies: applies the producers'
  // requests to the shared union-find, polling their lists round-robin,
  // and reports an accepting cycle when a union gathers every mark.  It
  // raises stop_strong when it ends.
  class async_worker : public concur_ec_stat
  {
  public:
    async_worker(instance_automaton_factory* i, uf* u, queue* q, int tid,
                 shared_flag* stop, shared_flag* stop_strong);
    bool check() override;
    ~async_worker() override;
    bool has_counterexample() override { return counterexample_found_; }
    std::string statistics_csv() override;
    std::int64_t elapsed_ms() override;
    int inserted_states() override { return 0; }

  private:
    // The next request; null once the search is to stop.
    lf_queue_request* next_request();

    const fasttgba* a_;
    uf* uf_;
    queue* queue_;
    std::unique_ptr<instance_automaton> instance_;
    int tid_;
    shared_flag* stop_;
    shared_flag* stop_strong_;
    worker_time start_{};
    worker_time end_{};
    bool counterexample_found_ = false;
    int unite_count_ = 0;
  };

  // The mixes of workers of the parallel check (names as written in its
  // statistics line).
  enum thread_policy
  {
    FULL_TARJAN = 0,
    FULL_DIJKSTRA = 1,
    MIXED = 2,
    FULL_TARJAN_EC = 3,
    FULL_DIJKSTRA_EC = 4,
    MIXED_EC = 5,
    DECOMP_EC = 6,
    REACHABILITY_EC = 7,
    DECOMP_EC_SEQ = 8,
    DECOMP_TACAS13_TARJAN = 9,
    DECOMP_TACAS13_DIJKSTRA = 10,
    DECOMP_TACAS13_NDFS = 11,
    DECOMP_TACAS13_UC13 = 12,
    DECOMP_TACAS13_TUC13 = 13,
    ASYNC_DIJKSTRA = 14,
    W2_ASYNC_DIJKSTRA = 15,
    W3_ASYNC_DIJKSTRA = 16,
    W4_ASYNC_DIJKSTRA = 17,
    FINE_GRAIN_DIJKSTRA = 18,
    ASYNC_DECOMP_EC_W1 = 19,
    ASYNC_DECOMP_EC_W2 = 20,
    ASYNC_DECOMP_EC_W3 = 21,
    ASYNC_DECOMP_EC_SEQ_W1 = 22,
    ASYNC_DECOMP_EC_SEQ_W2 = 23,
    ASYNC_DECOMP_EC_SEQ_W3 = 24,
  };

  // The multi-threaded emptiness check: one worker per thread under a
  // policy, sharing dead, finished and pending states through lock-free
  // structures.  check() prints its reports on standard output.
  //
  // A decomposition with fewer threads than parts gives a weak or terminal
  // part no worker; the strong workers may not see that part's cycles (a
  // factory may hand them its strong part alone), so such a part is still
  // searched, by one thread after the workers, when they found no
  // counterexample.
  class dead_share : public ec
  {
  public:
    // Ends the process with status 1, after a message on standard error,
    // when the policy's strong part gets no producer or thread_number is
    // negative.
    dead_share(instance_automaton_factory* i, int thread_number,
               thread_policy policy, std::string option = "");
    bool check() override;
    ~dead_share() override;
    virtual std::string statistics_csv();
    // One line per worker; records the spread of their times.
    void dump_threads();

  private:
    // The SCC worker k over the union-find; all but worker 0 may withdraw.
    template <typename Worker>
    std::unique_ptr<concur_ec_stat> scc_worker(int k);
    void build_workers();
    void build_decomposition();
    void build_sequenced_decomposition();
    void build_single_thread_decomposition();
    // Strong workers k from 0 to count - 1, the last consumers of them
    // consumers.
    void build_async_strong(int count, int consumers);
    // Single-thread checks of the parts that exist but that the thread
    // count left without a worker.
    void cover_unmanned_parts(bool weak, int w, bool terminal, int t);
    void run_all();
    void run_groups();
    // Runs the checks of cover_unmanned_parts in turn, in one thread,
    // until one finds a counterexample.
    bool run_unmanned_parts();
    void report(unsigned elapsed);

    std::unique_ptr<uf> uf_;
    std::unique_ptr<queue> queue_;
    std::unique_ptr<openset> os_;
    std::unique_ptr<sharedhashtable> sht_;
    instance_automaton_factory* factory_;
    int thread_number_;
    thread_policy policy_;
    std::int64_t elapsed_spread_ = 0;
    std::vector<std::unique_ptr<concur_ec_stat>> workers_;
    // Not workers: they run only when the workers found no counterexample,
    // and neither the reports nor the dump show them.
    std::vector<std::unique_ptr<concur_ec_stat>> unmanned_parts_;
    // Every worker polls the stop flags before each step; the terminal
    // workers count themselves in and out of idleness all along, on a line
    // of their own.
    shared_flag stop_{0};
    shared_flag stop_terminal_{0};
    shared_flag stop_weak_{0};
    [[maybe_unused]] line_padding<shared_flag> flags_end_;
    shared_flag terminal_idle_{0};
    [[maybe_unused]] line_padding<shared_flag> terminal_idle_end_;
    shared_flag stop_strong_{0};
    std::string option_;
  };
}
