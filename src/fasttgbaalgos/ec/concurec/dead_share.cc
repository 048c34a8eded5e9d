/*
 * Builds and runs the workers of the multi-threaded emptiness check for one thread_policy. The
 * constructor picks the union-find kind and sizes the queue, open set and hash table by the thread
 * count. build_workers then either makes one SCC or reachability worker per thread, splits the
 * threads between producers and consumers, or hands the job to one of three decomposition
 * builders. check() runs the workers, all at once or group by group for DECOMP_EC_SEQ, and ORs
 * their answers. It falls back on unmanned_parts_ only when none found a counterexample, then
 * prints the elapsed time. Every worker points at flags and structures owned here, so the workers
 * are destroyed first.
 */
#include "fasttgbaalgos/ec/concurec/dead_share.hh"

#include "fasttgbaalgos/ec/concurec/concur_opt_dijkstra_scc.hh"
#include "fasttgbaalgos/ec/concurec/concur_opt_tarjan_scc.hh"
#include "fasttgbaalgos/ec/concurec/fake_ec.hh"
#include "fasttgbaalgos/ec/concurec/reachability_ec.hh"
#include "fasttgbaalgos/ec/concurec/single_opt_ec.hh"
#include "fasttgbaalgos/ec/concurec/weak_ec.hh"

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace vesk
{
  namespace
  {
    // Indexed by thread_policy value, so the order must follow the enum: 25 names for the values 0
    // to 24.
    const char* const policy_names[] = {
      "FULL_TARJAN",
      "FULL_DIJKSTRA",
      "MIXED",
      "FULL_TARJAN_EC",
      "FULL_DIJKSTRA_EC",
      "MIXED_EC",
      "DECOMP_EC",
      "REACHABILITY_EC",
      "DECOMP_EC_SEQ",
      "DECOMP_TACAS13_TARJAN",
      "DECOMP_TACAS13_DIJKSTRA",
      "DECOMP_TACAS13_NDFS",
      "DECOMP_TACAS13_UC13",
      "DECOMP_TACAS13_TUC13",
      "ASYNC_DIJKSTRA",
      "W2_ASYNC_DIJKSTRA",
      "W3_ASYNC_DIJKSTRA",
      "W4_ASYNC_DIJKSTRA",
      "FINE_GRAIN_DIJKSTRA",
      "ASYNC_DECOMP_EC_W1",
      "ASYNC_DECOMP_EC_W2",
      "ASYNC_DECOMP_EC_W3",
      "ASYNC_DECOMP_EC_SEQ_W1",
      "ASYNC_DECOMP_EC_SEQ_W2",
      "ASYNC_DECOMP_EC_SEQ_W3",
    };

    bool
    known_policy(int p)
    {
      // Relies on the enum values being contiguous from FULL_TARJAN to ASYNC_DECOMP_EC_SEQ_W3.
      return p >= FULL_TARJAN && p <= ASYNC_DECOMP_EC_SEQ_W3;
    }

    // Consumers of the asynchronous policies whose producers and consumers
    // are all the threads (0 for the other policies).
    int
    async_consumers(thread_policy p)
    {
      // ASYNC_DECOMP_EC_W1 to W3 answer 0 here because their strong part gets only a share of the
      // threads, and build_decomposition derives their consumers itself.
      switch (p)
        {
        case ASYNC_DIJKSTRA:
        case ASYNC_DECOMP_EC_SEQ_W1:
          return 1;
        case W2_ASYNC_DIJKSTRA:
        case ASYNC_DECOMP_EC_SEQ_W2:
          return 2;
        case W3_ASYNC_DIJKSTRA:
        case ASYNC_DECOMP_EC_SEQ_W3:
          return 3;
        case W4_ASYNC_DIJKSTRA:
          return 4;
        default:
          return 0;
        }
    }

    // The least number of states a swarming SCC worker or asynchronous
    // producer enters behind the others before it may withdraw from a
    // component that does not split (see withdrawal_rule): small automata
    // never lose a worker, large components lose them before their stacks
    // and maps grow large.
    constexpr std::int64_t retraced_before_withdrawal = 1 << 12;

    // Ends the process with status 1; it is reached from the constructor or a builder, before any
    // thread starts.
    [[noreturn]] void
    too_few_threads()
    {
      std::fputs("Not enough threads for the strong", stderr);
      std::fputs(" part : Abort\n", stderr);
      std::exit(1);
    }
  }

  dead_share::dead_share(instance_automaton_factory* i, int thread_number,
                         thread_policy policy, std::string option)
    : factory_(i), thread_number_(thread_number), policy_(policy),
      option_(option)
  {
    // The assertion rejects a zero thread count; a negative one is caught just below.
    assert(i && thread_number);
    // A strong part without producer (or a negative count of lists) would
    // leave its consumers polling for ever.
    int consumers = async_consumers(policy_);
    // For example, W2_ASYNC_DIJKSTRA with two threads has two consumers and no producer, so it
    // aborts; with three threads it gets one producer.
    if (thread_number < 0 || (consumers && thread_number <= consumers))
      too_few_threads();
    // FINE_GRAIN_DIJKSTRA differs from FULL_DIJKSTRA_EC only by this union-find kind; both build
    // concur_opt_dijkstra_ec workers.
    if (policy_ == FINE_GRAIN_DIJKSTRA)
      uf_ = std::make_unique<uf_fine_grain>(thread_number);
    else
      uf_ = std::make_unique<uf_lock_free>(thread_number);
    // Only ASYNC_DIJKSTRA to W4_ASYNC_DIJKSTRA size the queue by their producers. With four
    // threads under W3_ASYNC_DIJKSTRA that is 4 - 3 = 1 list; every other policy gets one list per
    // thread.
    bool lists_per_producer = policy_ >= ASYNC_DIJKSTRA
                              && policy_ <= W4_ASYNC_DIJKSTRA;
    queue_ = std::make_unique<queue>(
      lists_per_producer ? thread_number - consumers : thread_number);
    os_ = std::make_unique<openset>(thread_number);
    sht_ = std::make_unique<sharedhashtable>(thread_number);
    // Comes after the shared structures above, which the workers keep pointers to.
    build_workers();
    // Each worker's padding comes first in its object (see concur_ec_stat).
    for (const std::unique_ptr<concur_ec_stat>& w : workers_)
      assert(dynamic_cast<void*>(w.get()) == w.get());
  }

  dead_share::~dead_share()
  {
    // The workers point to the flags and the shared structures: they go
    // first.
    workers_.clear();
    // The unmanned checks hold stop_ too. The flags are declared after both vectors and would
    // otherwise be destroyed before them.
    unmanned_parts_.clear();
  }

  template <typename Worker>
  std::unique_ptr<concur_ec_stat>
  dead_share::scc_worker(int k)
  {
    // Worker 0 follows the sequential order and never withdraws: it
    // decides when all the others withdrew.
    auto w = std::make_unique<Worker>(factory_, uf_.get(), k, &stop_,
                                      &stop_strong_, k != 0, option_);
    // Withdrawal needs another worker still deciding, and worker 0 is that one. The others may
    // leave once they have retraced 4096 states.
    if (k != 0)
      w->allow_withdrawal(retraced_before_withdrawal);
    return w;
  }

  void
  dead_share::build_workers()
  {
    int n = thread_number_;
    instance_automaton_factory* f = factory_;
    for (int k = 0; k < n; ++k)
      {
        // Each per-thread policy adds worker k and continues. The asynchronous ones build all n at
        // once and return. Any other policy breaks out at k = 0 with workers_ still empty, which
        // sends it to a decomposition builder below.
        switch (policy_)
          {
          case FULL_TARJAN:
            workers_.push_back(scc_worker<concur_opt_tarjan_scc>(k));
            continue;
          case FULL_DIJKSTRA:
            workers_.push_back(scc_worker<concur_opt_dijkstra_scc>(k));
            continue;
          case MIXED:
            // Odd workers run Tarjan and even ones Dijkstra, so the worker that never withdraws is
            // a Dijkstra worker.
            if (k % 2)
              workers_.push_back(scc_worker<concur_opt_tarjan_scc>(k));
            else
              workers_.push_back(scc_worker<concur_opt_dijkstra_scc>(k));
            continue;
          case FULL_TARJAN_EC:
            workers_.push_back(scc_worker<concur_opt_tarjan_ec>(k));
            continue;
          case FULL_DIJKSTRA_EC:
          case FINE_GRAIN_DIJKSTRA:
            workers_.push_back(scc_worker<concur_opt_dijkstra_ec>(k));
            continue;
          case MIXED_EC:
            if (k % 2)
              workers_.push_back(scc_worker<concur_opt_tarjan_ec>(k));
            else
              workers_.push_back(scc_worker<concur_opt_dijkstra_ec>(k));
            continue;
          case REACHABILITY_EC:
            // All n threads are terminal workers here, so each is told the count n, and none gets
            // the option string.
            workers_.push_back(std::make_unique<concur_reachability_ec>(
              f, os_.get(), k, n, &stop_, &stop_terminal_, &terminal_idle_,
              ""));
            continue;
          case ASYNC_DIJKSTRA:
          case W2_ASYNC_DIJKSTRA:
          case W3_ASYNC_DIJKSTRA:
          case W4_ASYNC_DIJKSTRA:
            build_async_strong(n, async_consumers(policy_));
            return;
          default:
            break;
          }
        break;
      }
    if (!workers_.empty())
      return;
    // Only the decomposition policies reach this point.
    assert(policy_ == DECOMP_EC || policy_ == DECOMP_EC_SEQ || policy_ == ASYNC_DECOMP_EC_W1 || policy_ == ASYNC_DECOMP_EC_W2 || policy_ == ASYNC_DECOMP_EC_W3 || policy_ == ASYNC_DECOMP_EC_SEQ_W1 || policy_ == ASYNC_DECOMP_EC_SEQ_W2 || policy_ == ASYNC_DECOMP_EC_SEQ_W3 || policy_ == DECOMP_TACAS13_TARJAN || policy_ == DECOMP_TACAS13_DIJKSTRA || policy_ == DECOMP_TACAS13_NDFS || policy_ == DECOMP_TACAS13_UC13 || policy_ == DECOMP_TACAS13_TUC13);
    // The TACAS13 policies are 9 to 13. DECOMP_EC_SEQ and the values from 22 up are sequenced.
    // DECOMP_EC and ASYNC_DECOMP_EC_W1 to W3 remain.
    if (policy_ >= DECOMP_TACAS13_TARJAN && policy_ <= DECOMP_TACAS13_TUC13)
      build_single_thread_decomposition();
    else if (policy_ == DECOMP_EC_SEQ || policy_ >= ASYNC_DECOMP_EC_SEQ_W1)
      build_sequenced_decomposition();
    else
      build_decomposition();
  }

  void
  dead_share::build_async_strong(int count, int consumers)
  {
    // The first count - consumers indices are producers and the rest are consumers. With count 4
    // and consumers 1, workers 0 to 2 produce and worker 3 consumes.
    for (int k = 0; k < count; ++k)
      if (k < count - consumers)
        {
          // As scc_worker: producer 0 never withdraws.
          auto p = std::make_unique<dijkstra_async>(
            factory_, uf_.get(), queue_.get(), k, &stop_, &stop_strong_,
            k != 0, option_);
          if (k != 0)
            p->allow_withdrawal(retraced_before_withdrawal);
          workers_.push_back(std::move(p));
        }
      else
        workers_.push_back(std::make_unique<async_worker>(
          factory_, uf_.get(), queue_.get(), k, &stop_, &stop_strong_));
  }

  void
  dead_share::build_decomposition()
  {
    int n = thread_number_;
    bool weak = factory_->has_weak_part();
    bool terminal = factory_->has_terminal_part();
    // The strong part always counts, so y is the number of parts present; each part gets n / y
    // threads and the strong part also takes the remainder.
    int y = 1 + weak + terminal;
    // With n = 5 and all three parts, y = 3, s = 1 + 2 = 3 and w = t = 1. With n = 2, s = 2 and w
    // = t = 0, which leaves the weak and terminal parts to cover_unmanned_parts.
    int s = n / y + n % y;
    int w = weak ? n / y : 0;
    int t = terminal ? n / y : 0;
    // ASYNC_DECOMP_EC_W1, W2 and W3 (values 19 to 21) give 1, 2 and 3 consumers, and at least one
    // producer must remain among the s strong threads.
    int consumers = policy_ == DECOMP_EC ? 0 : policy_ - ASYNC_DECOMP_EC_W1 + 1;
    if (consumers && s < consumers + 1)
      too_few_threads();
    if (consumers)
      build_async_strong(s, consumers);
    else
      for (int k = 0; k < s; ++k)
        workers_.push_back(scc_worker<concur_opt_dijkstra_ec>(k));
    std::printf("Number of threads : %d, strong: %d, weak: %d, terminal: %d\n",
                n, s, w, t);
    // Thread indices continue after the strong workers: weak workers take s to s + w - 1, and
    // terminal workers take the rest and are each told their count t.
    for (int k = s; k < s + w; ++k)
      workers_.push_back(std::make_unique<concur_weak_ec>(
        factory_, sht_.get(), k, &stop_, &stop_weak_, option_));
    for (int k = s + w; k < n; ++k)
      workers_.push_back(std::make_unique<concur_reachability_ec>(
        factory_, os_.get(), k, t, &stop_, &stop_terminal_, &terminal_idle_,
        option_));
    cover_unmanned_parts(weak, w, terminal, t);
  }

  void
  dead_share::cover_unmanned_parts(bool weak, int w, bool terminal, int t)
  {
    // The cheaper search first, as the sequenced policies do.
    int index = thread_number_;
    if (terminal && t == 0)
      unmanned_parts_.push_back(
        std::make_unique<reachability_ec>(factory_, index++, &stop_));
    if (weak && w == 0)
      unmanned_parts_.push_back(
        std::make_unique<weak_ec>(factory_, index, &stop_));
  }

  void
  dead_share::build_sequenced_decomposition()
  {
    int n = thread_number_;
    // Each part gets all n threads, stored strong, weak, terminal. workers_ therefore holds a
    // whole multiple of n, which run_groups walks from back to front.
    if (policy_ == DECOMP_EC_SEQ)
      for (int k = 0; k < n; ++k)
        workers_.push_back(scc_worker<concur_opt_dijkstra_ec>(k));
    else
      build_async_strong(n, async_consumers(policy_));
    if (factory_->has_weak_part())
      for (int k = 0; k < n; ++k)
        workers_.push_back(std::make_unique<concur_weak_ec>(
          factory_, sht_.get(), k, &stop_, &stop_weak_, option_));
    if (factory_->has_terminal_part())
      for (int k = 0; k < n; ++k)
        workers_.push_back(std::make_unique<concur_reachability_ec>(
          factory_, os_.get(), k, n, &stop_, &stop_terminal_, &terminal_idle_,
          option_));
  }

  void
  dead_share::build_single_thread_decomposition()
  {
    // These workers share only stop_, which is reset before any of them runs.
    stop_.store(0);
    instance_automaton_factory* f = factory_;
    // Slots 0, 1 and 2 are always filled, with a fake_ec in the slot of an absent part, so each
    // index stays tied to its part.
    if (f->has_terminal_part())
      workers_.push_back(std::make_unique<reachability_ec>(f, 0, &stop_));
    else
      workers_.push_back(std::make_unique<fake_ec>(0));
    if (f->has_weak_part())
      workers_.push_back(std::make_unique<weak_ec>(f, 1, &stop_));
    else
      workers_.push_back(std::make_unique<fake_ec>(1));
    if (!f->has_strong_part())
      {
        workers_.push_back(std::make_unique<fake_ec>(2));
        return;
      }
    switch (policy_)
      {
      case DECOMP_TACAS13_TARJAN:
        workers_.push_back(
          std::make_unique<single_opt_tarjan_ec>(f, 2, &stop_, option_));
        break;
      case DECOMP_TACAS13_DIJKSTRA:
        workers_.push_back(
          std::make_unique<single_opt_dijkstra_ec>(f, 2, &stop_, option_));
        break;
      case DECOMP_TACAS13_NDFS:
        workers_.push_back(
          std::make_unique<single_opt_ndfs_ec>(f, 2, &stop_, option_));
        break;
      case DECOMP_TACAS13_UC13:
        workers_.push_back(
          std::make_unique<single_opt_uc13_ec>(f, 2, &stop_, option_));
        break;
      default:
        // Only DECOMP_TACAS13_TUC13 remains in the range that leads here.
        workers_.push_back(
          std::make_unique<single_opt_tuc13_ec>(f, 2, &stop_, option_));
        break;
      }
  }

  namespace
  {
    void
    run_worker(concur_ec_stat* w, unsigned index)
    {
      // Seeds the C random generator with the worker's index in workers_ before its search starts.
      std::srand(index);
      w->check();
    }
  }

  void
  dead_share::run_all()
  {
    // One thread per worker, all started before any is joined, so every worker runs at once.
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < workers_.size(); ++i)
      threads.emplace_back(run_worker, workers_[i].get(),
                           static_cast<unsigned>(i));
    for (std::thread& t : threads)
      t.join();
  }

  void
  dead_share::run_groups()
  {
    // The last group first: with every part, the terminal workers, then
    // the weak ones, then the strong ones; a counterexample cancels the
    // groups not started yet.
    std::size_t n = static_cast<std::size_t>(thread_number_);
    // m steps down by n from the end, which needs workers_.size() to be a multiple of n. For
    // example, n = 2 with all three parts gives six workers, run as 4 and 5, then 2 and 3, then 0
    // and 1.
    for (std::size_t m = workers_.size(); m != 0; m -= n)
      {
        std::vector<std::thread> threads;
        for (std::size_t i = m - n; i < m; ++i)
          threads.emplace_back(run_worker, workers_[i].get(),
                               static_cast<unsigned>(i));
        for (std::thread& t : threads)
          t.join();
        if (stop_.load())
          break;
      }
  }

  bool
  dead_share::run_unmanned_parts()
  {
    bool found = false;
    // A single extra thread runs the checks one after another, seeding each with the next index
    // after the workers'.
    std::thread t([this, &found] {
      unsigned index = static_cast<unsigned>(workers_.size());
      for (const std::unique_ptr<concur_ec_stat>& c : unmanned_parts_)
        {
          std::srand(index++);
          // Stops at the first check that finds a counterexample; found is read only after the
          // join.
          if ((found = c->check()))
            return;
        }
    });
    t.join();
    return found;
  }

  bool
  dead_share::check()
  {
    std::printf("Start threads ...\n");
    worker_time t0 = worker_clock::now();
    if (policy_ == DECOMP_EC_SEQ)
      run_groups();
    else
      run_all();
    bool result = false;
    // Because the call stands before ||, every worker is asked, and any counterexample makes the
    // result true.
    for (const std::unique_ptr<concur_ec_stat>& w : workers_)
      result = w->has_counterexample() || result;
    if (!result && !unmanned_parts_.empty())
      result = run_unmanned_parts();
    worker_time t1 = worker_clock::now();
    // Nanoseconds divided by 10^6 give milliseconds, narrowed to 32 bits.
    auto elapsed = static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count()
      / 1000000);
    report(elapsed);
    return result;
  }

  void
  dead_share::report(unsigned elapsed)
  {
    const char* format = "\n[%s] num of threads = %d insert = %d  elapsed "
                         "time = %d\n";
    int shown = static_cast<int>(elapsed);
    // These four policies print only the non-zero counters of the open set, hash table and
    // union-find. Every other policy prints the union-find line alone, even when it is zero.
    if (policy_ == DECOMP_EC || policy_ == REACHABILITY_EC
        || policy_ == DECOMP_TACAS13_TARJAN
        || policy_ == DECOMP_TACAS13_DIJKSTRA)
      {
        if (int c = os_->inserted())
          std::printf(format, "OS", thread_number_, c, shown);
        if (int c = sht_->inserted())
          std::printf(format, "SHT", thread_number_, c, shown);
        if (int c = uf_->inserted_count())
          std::printf(format, "WF", thread_number_, c, shown);
        return;
      }
    std::printf(format, "WF", thread_number_, uf_->inserted_count(), shown);
  }

  void
  dead_share::dump_threads()
  {
    std::printf("\nTHREADS DUMP : \n");
    // Both bounds start from the first worker, which exists once a builder has run with a positive
    // thread count.
    std::int64_t smallest = workers_.front()->elapsed_ms();
    std::int64_t largest = smallest;
    for (std::size_t i = 0; i < workers_.size(); ++i)
      {
        concur_ec_stat* w = workers_[i].get();
        std::int64_t e = w->elapsed_ms();
        smallest = std::min(smallest, e);
        largest = std::max(largest, e);
        std::string csv = w->statistics_csv();
        // Each line gives VIOLATED or VERIFIED, the time in milliseconds, the worker's own CSV and
        // its inserted_states() count.
        std::printf("      @thread : %zu  csv : %s%lld,%s,%d\n", i,
                    w->has_counterexample() ? "VIOLATED," : "VERIFIED,",
                    static_cast<long long>(e), csv.c_str(),
                    w->inserted_states());
      }
    std::printf("\n");
    // statistics_csv reports this spread, so dump_threads must run before it for the value to be
    // non-zero.
    elapsed_spread_ = largest - smallest;
  }

  std::string
  dead_share::statistics_csv()
  {
    if (!known_policy(policy_))
      {
        std::printf("Error undefined thread policy\n");
        assert(false);
      }
    // Gives the policy name, the thread count and the spread of the worker times.
    return std::string(policy_names[policy_]) + ","
           + std::to_string(thread_number_) + ","
           + std::to_string(elapsed_spread_);
  }
}
