#pragma once

#include <cstddef>
#include <mutex>

namespace vesk
{
  // A free-list allocator of fixed-size records, carved out of large chunks
  // mapped from the system.  Released records are reused most
  // recent first; chunks go back to the system only when the pool is
  // destroyed.  Allocation and release are safe from several threads.
  class product_state_pool
  {
  public:
    explicit product_state_pool(std::size_t element_size);
    product_state_pool(const product_state_pool&) = delete;
    product_state_pool& operator=(const product_state_pool&) = delete;
    ~product_state_pool();

    void* allocate();
    void release(void* record);

    // Records carved from each chunk.
    std::size_t records_per_chunk() const;
    std::size_t chunk_count() const;

  private:
    struct link
    {
      link* next;
    };

    std::size_t chunk_size() const;

    std::size_t element_size_;
    link* free_list_ = nullptr;
    char* free_start_ = nullptr;
    char* free_end_ = nullptr;
    link* chunks_ = nullptr;
    std::size_t chunk_count_ = 0;
    mutable std::mutex mutex_;
  };
}
