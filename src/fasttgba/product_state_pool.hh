#pragma once

#include "misc/address_sanitizer.hh"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

// Under the address sanitizer the records on the free lists are poisoned.
#if defined(VESK_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#endif

namespace vesk
{
  // A free-list allocator of fixed-size records, carved out of large chunks
  // mapped from the system: a pool's first chunk holds about a megabyte,
  // the later ones, of a pool that serves a large search, are four times
  // that, aligned on huge pages, which a kernel that backs memory with huge
  // pages by default then uses.  The pool does not ask for them: where a
  // hypervisor backs the guest's huge pages lazily, the first touch of one
  // can cost several times the small pages it replaces, and a search
  // touches most of its records once (on such a host, a search of a giant
  // component of a million states ran about a fifth faster on small
  // pages, its deep stack holding an iterator per state).  Released
  // records are reused most recent first; chunks go back to the system
  // only when the pool is destroyed.  Allocation and release are safe from
  // several threads.
  //
  // Every product state is allocated and released through here, by every
  // worker thread at once, so the hot path takes no lock: each thread
  // keeps the free list and the unused part of a chunk of each of the
  // pools it last used, up to shares_per_thread of them (a record released
  // by another thread joins that thread's list).  A thread alternates
  // between its pools at every step: a product has two (states and
  // iterators), a left operand may recycle its own through pools too, and
  // a product of three products over such a system makes eight.  A thread
  // that turns to one pool more, or ends, hands the list and the part of a
  // chunk of one of them back to its pool, which gives them to the next
  // threads that run out of their own, a batch of records at a time (a
  // pool keeps every part given back, several when threads end together);
  // so one thread alone sees exactly one free list and one chunk being
  // carved of each pool, whatever pools it alternates between.  That
  // hand-over takes the process-wide lock that tells whether the pool
  // still lives, and threads that alternate between more pools than they
  // hold shares of hand over at every step and queue for it: with half
  // these shares, eight threads checking such a product of products took
  // five and a half times as long.
  //
  // A share keeps at most two batches of free records: its list, up to
  // batch_records long, and one full batch released before it.  The
  // release that finds both full hands the older batch to the pool, and a
  // share that runs out takes one batch of the pool's before it carves a
  // new place.  So what a thread releases reaches the others while it
  // lives (the caller of a parallel check releases the states of its
  // workers after they ended), and a thread takes the lock at most once
  // per batch_records allocations or releases, when its own balance of
  // them crosses a batch.
  class product_state_pool
  {
  public:
    explicit product_state_pool(std::size_t element_size);
    product_state_pool(const product_state_pool&) = delete;
    product_state_pool& operator=(const product_state_pool&) = delete;
    ~product_state_pool();

    // The calling thread's own free list serves both in line; the rest
    // (a share to take, records to take back, a chunk to carve) is out of
    // line.  Searches allocate and release a few records per transition.
    void*
    allocate()
    {
      thread_share* s = held_share();
      if (!s || !s->free)
        return allocate_more();
      return take_free(*s);
    }
    void
    release(void* record)
    {
      thread_share* s = held_share();
      if (!s)
        s = &share();
      if (s->free_count == batch_records)
        shelve(*s);
      link* l = static_cast<link*>(record);
      l->next = s->free;
      s->free = l;
      ++s->free_count;
      poison_record(record);
    }

    // The pools of which one thread holds a share at once.  A lookup
    // scans from the first share, which the pools a thread turned to
    // first hold: a thread that uses fewer pools finds them no later.
    static constexpr std::size_t shares_per_thread = 8;
    // The records that move between a share and the pool at once.  Eight
    // threads keep at most two batches each of a pool from the others,
    // 4,096 records, under a fifth of its first chunk; and a thread takes
    // the pool's lock once per batch at most, when what it allocates or
    // releases goes a batch past what its share holds.
    static constexpr std::size_t batch_records = 256;

    // Records carved from the pool's first chunk; later ones hold more.
    std::size_t records_per_chunk() const;
    std::size_t chunk_count() const;

    struct link
    {
      link* next;
    };
    // What one thread holds of one pool: its free list (with its length,
    // at most batch_records), a full batch of records released before
    // those or null, and the unused part of a chunk.  Each thread has
    // shares_per_thread of them; a share names its pool by serial number,
    // 0 when it is free.
    struct thread_share
    {
      std::uint64_t serial = 0;
      product_state_pool* pool = nullptr;
      link* free = nullptr;
      std::size_t free_count = 0;
      link* reserve = nullptr;
      char* start = nullptr;
      char* end = nullptr;

      constexpr thread_share() = default;
      thread_share(const thread_share&) = delete;
      thread_share& operator=(const thread_share&) = delete;
      // Hands the share back to its pool, if that pool still lives.  The
      // thread's shares are given up when it ends (see thread_end); they
      // have no destructor of their own, so that reading them costs no
      // check of the thread's initialisation.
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
    // An unused part of a chunk kept by the pool besides its own, linked
    // through its first bytes: the part it ends at, and the next one.
    struct spare_part
    {
      spare_part* next;
      char* end;
    };
    // A list of free records kept by the pool, described in its first
    // record after the link: the batch given back before it, and its
    // length.  Nothing is allocated while a thread gives its share up.
    struct batch_header
    {
      link first;
      link* next_batch;
      std::size_t count;
    };
    // The length of the first chunk, and of the later ones.
    std::size_t chunk_size() const;
    std::size_t large_chunk_size() const;
    // The record places that the chunk header takes.
    std::size_t header_places() const;
    // Maps a new chunk to s, the pool's first one when first.
    void map_chunk(thread_share& s, bool first);
    // The calling thread's shares.
    static constinit thread_local thread_share shares_[shares_per_thread];
    // Gives the thread's shares back when the thread ends.  share() sets
    // armed whenever it takes a share: that first touch makes the object,
    // whose destructor then runs at the thread's end.
    struct thread_end
    {
      bool armed = false;
      ~thread_end();
    };
    static thread_local thread_end thread_end_;
    // The calling thread's share of this pool, null when it has none.
    thread_share*
    held_share() const
    {
      for (thread_share& s : shares_)
        if (s.serial == serial_)
          return &s;
      return nullptr;
    }
    // The calling thread's share of this pool, taken when it has none
    // (giving one up when it holds shares_per_thread).
    thread_share& share();
    // allocate() when the thread's free list of this pool is empty.
    void* allocate_more();
    // release() when the free list of s is full: the list becomes the
    // reserve, and the reserve it replaces goes to the pool.
    void shelve(thread_share& s);
    // The first record of the free list of s, which is not empty.
    link*
    take_free(thread_share& s) const
    {
      link* record = s.free;
      s.free = record->next;
      --s.free_count;
      unpoison_record(record);
      return record;
    }
    // Under the address sanitizer, a released record is poisoned but for
    // its link, until it is handed out again: a state used after its last
    // reference is gone (or after a dead store packed it) is reported
    // instead of reading whatever the pool keeps there.
    void
    poison_record(void* record) const
    {
#if defined(VESK_ADDRESS_SANITIZER)
      ASAN_POISON_MEMORY_REGION(static_cast<char*>(record) + sizeof(link),
                                element_size_ - sizeof(link));
#else
      (void) record;
#endif
    }
    void
    unpoison_record(void* record) const
    {
#if defined(VESK_ADDRESS_SANITIZER)
      ASAN_UNPOISON_MEMORY_REGION(record, element_size_);
#else
      (void) record;
#endif
    }
    // Under the lock: takes back what a thread gives up.
    void take_back(thread_share& s);
    // Under the lock: keeps the list of count records from head, which
    // were released after every batch the pool holds.
    void push_batch(link* head, std::size_t count);
    // Under the lock: moves the pool's last batch and unused part of a
    // chunk to s, whose free list and reserve are empty (a spare part
    // when s has no usable one).
    void hand_out(thread_share& s);
    // Under the lock: keeps the part [start, end) of a chunk for later
    // when it holds a record.
    void keep_spare(char* start, char* end);
    // The bytes left in the part of a chunk of s.
    static std::size_t
    part_left(const thread_share& s)
    {
      return static_cast<std::size_t>(s.end - s.start);
    }

    std::size_t element_size_;
    // Identifies this pool among all pools the process ever made: a
    // thread's share names the pool it belongs to by this number, which
    // is never reused, so a share of a destroyed pool is recognised.
    std::uint64_t serial_;
    // What no thread holds (under mutex_): batches of records given back,
    // the most recent first, and the unused part of a chunk.
    link* batches_ = nullptr;
    char* free_start_ = nullptr;
    char* free_end_ = nullptr;
    // Other unused parts: every thread carves a chunk of its own, and
    // threads that end or turn away together give back a part each.
    spare_part* spare_parts_ = nullptr;
    // batches_ is not empty; read without the lock.
    std::atomic<bool> has_free_ = false;
    chunk_header* chunks_ = nullptr;
    std::size_t chunk_count_ = 0;
    mutable std::mutex mutex_;
  };

  inline constinit thread_local product_state_pool::thread_share
    product_state_pool::shares_[product_state_pool::shares_per_thread] = {};
}
