#include "fasttgba/product_state_pool.hh"

#include "misc/huge_page.hh"

#include <sys/mman.h>

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <new>
#include <unordered_set>

namespace vesk
{
  namespace
  {
    std::atomic<std::uint64_t> next_serial = 1;

    // The serial numbers of the pools alive, so that a thread giving up a
    // share of a destroyed pool leaves it alone.
    struct live_pools
    {
      std::mutex mutex;
      std::unordered_set<std::uint64_t> serials;
    };

    live_pools&
    registry()
    {
      static live_pools r;
      return r;
    }

    // The share given up when the thread turns to one pool more.
    thread_local std::size_t next_given_up = 0;

    char*
    align_up(char* p, std::size_t alignment)
    {
      auto bits = reinterpret_cast<std::uintptr_t>(p);
      return p + ((alignment - bits % alignment) % alignment);
    }

    void
    unpoison(void* record, std::size_t size)
    {
#if defined(VESK_ADDRESS_SANITIZER)
      ASAN_UNPOISON_MEMORY_REGION(record, size);
#else
      (void) record;
      (void) size;
#endif
    }
  }

  thread_local product_state_pool::thread_end product_state_pool::thread_end_;

  product_state_pool::thread_end::~thread_end()
  {
    for (thread_share& s : shares_)
      s.give_up();
  }

  void
  product_state_pool::thread_share::give_up()
  {
    if (serial)
      {
        live_pools& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        if (r.serials.count(serial))
          {
            std::lock_guard<std::mutex> pool_lock(pool->mutex_);
            pool->take_back(*this);
          }
      }
    serial = 0;
    pool = nullptr;
    free = reserve = nullptr;
    free_count = 0;
    start = end = nullptr;
  }

  void
  product_state_pool::map_chunk(thread_share& s, bool first)
  {
    // Mapped rather than allocated: the pages of a chunk are only
    // materialised when records are carved from them, so a small product
    // costs a few pages, not a whole chunk.  A large chunk is mapped with
    // a huge page to spare, of which the unaligned ends go back at once.
    std::size_t length = first ? chunk_size() : large_chunk_size();
    std::size_t spare = first ? 0 : huge_page_bytes;
    void* mapped = mmap(nullptr, length + spare, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
      throw std::bad_alloc();
    char* chunk = static_cast<char*>(mapped);
    if (!first)
      {
        char* end = chunk + length + spare;
        chunk = align_up(chunk, huge_page_bytes);
        if (chunk != mapped)
          munmap(mapped, chunk - static_cast<char*>(mapped));
        if (chunk + length != end)
          munmap(chunk + length, end - (chunk + length));
      }
    auto* head = reinterpret_cast<chunk_header*>(chunk);
    head->length = length;
    std::lock_guard<std::mutex> lock(mutex_);
    head->next = chunks_;
    chunks_ = head;
    ++chunk_count_;
    s.start = chunk + header_places() * element_size_;
    s.end = chunk + length;
  }

  product_state_pool::product_state_pool(std::size_t element_size)
    : element_size_(element_size), serial_(next_serial.fetch_add(1))
  {
    assert(element_size_ >= sizeof(batch_header));
    assert(chunk_size() >= sizeof(chunk_header));
    live_pools& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.serials.insert(serial_);
  }

  product_state_pool::~product_state_pool()
  {
    {
      live_pools& r = registry();
      std::lock_guard<std::mutex> lock(r.mutex);
      r.serials.erase(serial_);
    }
    // The records of this thread's share go with the chunks.
    for (thread_share& s : shares_)
      if (s.serial == serial_)
        s.give_up();
    while (chunks_)
      {
        chunk_header* previous = chunks_->next;
        std::size_t length = chunks_->length;
        unpoison(chunks_, length);
        munmap(chunks_, length);
        chunks_ = previous;
      }
  }

  std::size_t
  product_state_pool::chunk_size() const
  {
    // A pool's first chunk: room for 8192 records, each counted as 128
    // bytes at least (a megabyte for small records), of which a small
    // product touches only the pages its records use.  The 64 bytes short
    // of a power of two are a margin from the time chunks came from the
    // heap, whose header it left room for; a mapping needs none.
    return std::max<std::size_t>(element_size_, 128) * 8192 - 64;
  }

  std::size_t
  product_state_pool::large_chunk_size() const
  {
    std::size_t pages = (4 * chunk_size() + huge_page_bytes - 1)
      / huge_page_bytes;
    return std::max<std::size_t>(pages, 2) * huge_page_bytes;
  }

  std::size_t
  product_state_pool::header_places() const
  {
    return (sizeof(chunk_header) + element_size_ - 1) / element_size_;
  }

  std::size_t
  product_state_pool::records_per_chunk() const
  {
    return chunk_size() / element_size_ - header_places();
  }

  std::size_t
  product_state_pool::chunk_count() const
  {
    std::lock_guard<std::mutex> lock(mutex_);
    return chunk_count_;
  }

  void
  product_state_pool::take_back(thread_share& s)
  {
    // The thread's records were released after the pool's own, and those
    // of its list after its reserve.
    if (s.reserve)
      push_batch(s.reserve, batch_records);
    if (s.free)
      push_batch(s.free, s.free_count);
    // The larger unused part of a chunk is the pool's own; the other is
    // kept too, or it would be lost until the pool goes.
    if (s.end - s.start > free_end_ - free_start_)
      {
        std::swap(s.start, free_start_);
        std::swap(s.end, free_end_);
      }
    keep_spare(s.start, s.end);
  }

  void
  product_state_pool::keep_spare(char* start, char* end)
  {
    if (static_cast<std::size_t>(end - start)
        < std::max(element_size_, sizeof(spare_part)))
      return;
    spare_parts_ = new (start) spare_part{spare_parts_, end};
  }

  void
  product_state_pool::push_batch(link* head, std::size_t count)
  {
    assert(count > 0 && count <= batch_records);
    unpoison_record(head);
    auto* b = reinterpret_cast<batch_header*>(head);
    b->next_batch = batches_;
    b->count = count;
    poison_record(head);
    batches_ = head;
    has_free_.store(true, std::memory_order_relaxed);
  }

  void
  product_state_pool::hand_out(thread_share& s)
  {
    assert(!s.free && !s.reserve);
    if (batches_)
      {
        unpoison_record(batches_);
        auto* b = reinterpret_cast<batch_header*>(batches_);
        s.free = batches_;
        s.free_count = b->count;
        batches_ = b->next_batch;
        poison_record(s.free);
        has_free_.store(batches_ != nullptr, std::memory_order_relaxed);
      }
    if (free_end_ - free_start_ > s.end - s.start)
      {
        std::swap(s.start, free_start_);
        std::swap(s.end, free_end_);
      }
    if (part_left(s) < element_size_ && spare_parts_)
      {
        spare_part* part = spare_parts_;
        spare_parts_ = part->next;
        s.end = part->end;
        s.start = reinterpret_cast<char*>(part);
      }
  }

  product_state_pool::thread_share&
  product_state_pool::share()
  {
    if (thread_share* s = held_share())
      return *s;
    thread_share* free = nullptr;
    for (thread_share& s : shares_)
      if (!s.serial)
        {
          free = &s;
          break;
        }
    if (!free)
      {
        free = &shares_[next_given_up];
        next_given_up = (next_given_up + 1) % shares_per_thread;
        free->give_up();
      }
    thread_end_.armed = true;
    free->serial = serial_;
    free->pool = this;
    return *free;
  }

  void
  product_state_pool::shelve(thread_share& s)
  {
    if (s.reserve)
      {
        std::lock_guard<std::mutex> lock(mutex_);
        push_batch(s.reserve, batch_records);
      }
    s.reserve = s.free;
    s.free = nullptr;
    s.free_count = 0;
  }

  void*
  product_state_pool::allocate_more()
  {
    thread_share& s = share();
    if (s.reserve)
      {
        s.free = s.reserve;
        s.free_count = batch_records;
        s.reserve = nullptr;
        return take_free(s);
      }
    // Records given back by other threads come before any new place, and
    // the parts of chunks they gave back before a new chunk.
    if (has_free_.load(std::memory_order_relaxed)
        || part_left(s) < element_size_)
      {
        std::lock_guard<std::mutex> lock(mutex_);
        hand_out(s);
      }
    if (s.free)
      return take_free(s);
    if (part_left(s) < element_size_)
      map_chunk(s, chunk_count() == 0);
    void* record = s.start;
    s.start += element_size_;
    return record;
  }
}
