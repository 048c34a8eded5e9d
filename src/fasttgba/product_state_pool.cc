#include "fasttgba/product_state_pool.hh"

#include <sys/mman.h>

#include <algorithm>
#include <cassert>
#include <new>

namespace vesk
{
  product_state_pool::product_state_pool(std::size_t element_size)
    : element_size_(element_size)
  {
    assert(element_size_ >= sizeof(link));
  }

  product_state_pool::~product_state_pool()
  {
    while (chunks_)
      {
        link* previous = chunks_->next;
        munmap(chunks_, chunk_size());
        chunks_ = previous;
      }
  }

  std::size_t
  product_state_pool::chunk_size() const
  {
    // Just under a power of two, leaving room for the system allocator's
    // own header.
    return std::max<std::size_t>(element_size_, 128) * 8192 - 64;
  }

  std::size_t
  product_state_pool::records_per_chunk() const
  {
    return (chunk_size() - element_size_) / element_size_;
  }

  std::size_t
  product_state_pool::chunk_count() const
  {
    std::lock_guard<std::mutex> lock(mutex_);
    return chunk_count_;
  }

  void*
  product_state_pool::allocate()
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (free_list_)
      {
        link* record = free_list_;
        free_list_ = record->next;
        return record;
      }
    if (static_cast<std::size_t>(free_end_ - free_start_) < element_size_)
      {
        // Mapped rather than allocated: the pages of a chunk are only
        // materialised when records are carved from them, so a small
        // product costs a few pages, not a whole chunk.
        void* mapped = mmap(nullptr, chunk_size(), PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
          throw std::bad_alloc();
        char* chunk = static_cast<char*>(mapped);
        // The first record's place holds the link to the previous chunk.
        link* head = reinterpret_cast<link*>(chunk);
        head->next = chunks_;
        chunks_ = head;
        ++chunk_count_;
        free_start_ = chunk + element_size_;
        free_end_ = chunk + chunk_size();
      }
    void* record = free_start_;
    free_start_ += element_size_;
    return record;
  }

  void
  product_state_pool::release(void* record)
  {
    std::lock_guard<std::mutex> lock(mutex_);
    link* l = static_cast<link*>(record);
    l->next = free_list_;
    free_list_ = l;
  }
}
