// The lock-free structures of the parallel checks at 1, 2, 4 and 8
// threads: table insertions (growing from scale 12) and lookups, the
// queue (one producer, the other threads consuming) and union-find unions.
// Rates are operations per second of wall-clock time over all threads.

#include "fasttgbaalgos/ec/concur/lf_queue.hh"
#include "fasttgbaalgos/ec/concur/lockfree_table.hh"
#include "fasttgbaalgos/ec/concur/unionfind.hh"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace
{
  using namespace vesk;

  // Keys are plain integers cast to pointers by word(), so key k and the value k stored with it
  // are the same number.
  const key_traits word_keys{nullptr, nullptr, nullptr, nullptr};

  const void*
  word(std::uint64_t n)
  {
    return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(n));
  }

  // Lookups draw keys from 1 to 2 * prefilled, while only 1 to prefilled are stored, so about half
  // of them miss.
  constexpr std::uint64_t prefilled = 1 << 20;

  // These globals are shared by all threads of one run; the library holds every thread at the
  // start and end of the timed loop, so thread 0's creation before it and destruction after it
  // bracket every other thread's use.
  lockfree_table* table = nullptr;
  lf_queue* queue = nullptr;
  unionfind* sets = nullptr;
  std::vector<unionfind_node*> nodes;

  void
  table_insert(benchmark::State& state)
  {
    if (state.thread_index() == 0)
      table = lockfree_table_create(&word_keys, 12);
    // Keys of thread i: i + 1, i + 1 + threads, ...
    std::uint64_t k = 1 + static_cast<std::uint64_t>(state.thread_index());
    auto step = static_cast<std::uint64_t>(state.threads());
    // With the keys spread by thread count, no key is offered twice: with 2 threads, thread 0
    // offers 1, 3, 5 and thread 1 offers 2, 4, 6.
    for (auto _ : state)
      {
        benchmark::DoNotOptimize(
          lockfree_table_compare_and_set(table, word(k), EXPECT_ABSENT, k,
                                         nullptr, 0));
        k += step;
      }
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0)
      lockfree_table_destroy(table);
  }

  void
  table_lookup(benchmark::State& state)
  {
    if (state.thread_index() == 0)
      {
        table = lockfree_table_create(&word_keys, 12);
        // The fill runs outside the timed loop, so it does not count in the rate.
        for (std::uint64_t k = 1; k <= prefilled; ++k)
          lockfree_table_compare_and_set(table, word(k), EXPECT_ABSENT, k,
                                         nullptr, 0);
      }
    // Seeding by thread index gives each thread its own repeatable sequence.
    std::mt19937_64 rng(state.thread_index());
    for (auto _ : state)
      benchmark::DoNotOptimize(
        lockfree_table_get(table, word(1 + rng() % (2 * prefilled))));
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0)
      lockfree_table_destroy(table);
  }

  void
  queue_transfer(benchmark::State& state)
  {
    if (state.thread_index() == 0)
      queue = lf_queue_create();
    // Only successful operations are counted: each enqueue and each dequeue that returned
    // something, not the empty polls.
    std::int64_t done = 0;
    bool producer = state.thread_index() == 0;
    // A single thread both enqueues and dequeues, so its queue stays short; with more threads,
    // thread 0 only produces.
    bool alone = state.threads() == 1;
    for (auto _ : state)
      {
        if (producer)
          {
            lf_queue_enqueue(queue, 4, nullptr, nullptr, 0);
            ++done;
          }
        if ((!producer || alone) && lf_queue_dequeue(queue))
          ++done;
      }
    state.SetItemsProcessed(done);
    if (producer)
      {
        // Consumers have left the loop: drain what they did not take.
        while (lf_queue_dequeue(queue))
          continue;
        lf_queue_destroy(queue);
      }
  }

  void
  unionfind_unite(benchmark::State& state)
  {
    constexpr std::uint64_t states = 1 << 18;
    // Thread 0 makes 2^18 singleton sets before the loop; the other threads then unite random
    // pairs, which may name the same node twice.
    if (state.thread_index() == 0)
      {
        sets = unionfind_create(&word_keys, 12, state.threads());
        nodes.clear();
        int inserted = 0;
        for (std::uint64_t k = 1; k <= states; ++k)
          nodes.push_back(unionfind_make_set(sets, word(k), &inserted, 0));
      }
    std::mt19937_64 rng(state.thread_index());
    for (auto _ : state)
      benchmark::DoNotOptimize(unionfind_unite(sets, nodes[rng() % states],
                                               nodes[rng() % states]));
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0)
      unionfind_destroy(sets, false, state.threads());
  }
}

// A fixed count per thread bounds the table (and its kept generations).
BENCHMARK(table_insert)->ThreadRange(1, 8)->Iterations(1 << 18)->UseRealTime();
// Without a fixed count, the library chooses the iterations; ThreadRange runs 1, 2, 4 and 8
// threads.
BENCHMARK(table_lookup)->ThreadRange(1, 8)->UseRealTime();
BENCHMARK(queue_transfer)->ThreadRange(1, 8)->UseRealTime();
BENCHMARK(unionfind_unite)->ThreadRange(1, 8)->UseRealTime();
