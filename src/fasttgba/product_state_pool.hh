#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace vesk
{
  // A free-list allocator of fixed-size records, carved out of large chunks
  // mapped from the system: a pool's first chunk holds about a megabyte,
  // the later ones, of a pool that serves a large search, are four times
  // that, aligned on huge pages and offered to the kernel as such, since a
  // search reads its states in no order and a miss in the address
  // translation then costs as much as the miss in the cache.  Released
  // records are reused most recent first; chunks go back to the system
  // only when the pool is destroyed.  Allocation and release are safe from
  // several threads.
  //
  // Every product state is allocated and released through here, by every
  // worker thread at once, so the hot path takes no lock: each thread
  // keeps the free list and the unused part of a chunk of each of the few
  // pools it last used (a record released by another thread joins that
  // thread's list).  A few, because a thread often alternates between
  // pools at every step: a product of products, or a product whose left
  // operand recycles its own states through a pool.  A thread that turns
  // to one pool more, or ends, hands the list and the part of a chunk of
  // one of them back to its pool, which gives them to the next thread
  // that turns to it; so one thread alone sees exactly one free list and
  // one chunk being carved of each pool, whatever pools it alternates
  // between.
  class product_state_pool
  {
  public:
    explicit product_state_pool(std::size_t element_size);
    product_state_pool(const product_state_pool&) = delete;
    product_state_pool& operator=(const product_state_pool&) = delete;
    ~product_state_pool();

    void* allocate();
    void release(void* record);

    // The pools of which one thread holds a share at once.
    static constexpr std::size_t shares_per_thread = 4;

    // Records carved from the pool's first chunk; later ones hold more.
    std::size_t records_per_chunk() const;
    std::size_t chunk_count() const;

    struct link
    {
      link* next;
    };
    // What one thread holds of one pool: its free list (with its last
    // record, to hand it back at once) and the unused part of a chunk.
    // Each thread has shares_per_thread of them; a share names its pool
    // by serial number, 0 when it is free.
    struct thread_share
    {
      std::uint64_t serial = 0;
      product_state_pool* pool = nullptr;
      link* free = nullptr;
      link* free_tail = nullptr;
      char* start = nullptr;
      char* end = nullptr;

      thread_share() = default;
      thread_share(const thread_share&) = delete;
      thread_share& operator=(const thread_share&) = delete;
      // Hands the share back to its pool, if that pool still lives.
      ~thread_share() { give_up(); }
      void give_up();
    };

  private:
    // The head of a chunk, in the place of its first records: the chunk
    // mapped before it and its length.
    struct chunk_header
    {
      chunk_header* next;
      std::size_t length;
    };
    // The length of the first chunk, and of the later ones.
    std::size_t chunk_size() const;
    std::size_t large_chunk_size() const;
    // The record places that the chunk header takes.
    std::size_t header_places() const;
    // Maps a new chunk to s, the pool's first one when first.
    void map_chunk(thread_share& s, bool first);
    // The calling thread's share of this pool, taken when it has none
    // (giving one up when it holds shares_per_thread).
    thread_share& share();
    // Under the lock: takes back what a thread gives up.
    void take_back(thread_share& s);
    // Under the lock: moves the pool's free list and unused part of a
    // chunk to s.
    void hand_out(thread_share& s);

    std::size_t element_size_;
    // Identifies this pool among all pools the process ever made: a
    // thread's share names the pool it belongs to by this number, which
    // is never reused, so a share of a destroyed pool is recognised.
    std::uint64_t serial_;
    // What no thread holds (under mutex_): records given back, most
    // recently released first, and the unused part of a chunk.
    link* free_list_ = nullptr;
    link* free_tail_ = nullptr;
    char* free_start_ = nullptr;
    char* free_end_ = nullptr;
    // free_list_ is not empty; read without the lock.
    std::atomic<bool> has_free_ = false;
    chunk_header* chunks_ = nullptr;
    std::size_t chunk_count_ = 0;
    mutable std::mutex mutex_;
  };
}
