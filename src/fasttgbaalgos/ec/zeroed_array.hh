#pragma once

#include <cstddef>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

namespace vesk
{
  // Zeroed memory for the slot arrays of a check's maps: blocks of at
  // least huge_page_bytes are aligned on huge pages, which a kernel that
  // backs memory with huge pages by default then uses.  They are not asked
  // for: a map of a million states spans tens of megabytes, each of whose
  // pages is touched first when the array is filled, and where a
  // hypervisor backs the guest's huge pages lazily that first touch costs
  // more than the translation misses of small pages save (see
  // product_state_pool).
  void* allocate_zeroed(std::size_t bytes);
  // Gives back a block of allocate_zeroed().
  void free_zeroed(void* p);

  // An owned array of n value-initialised elements of T, whose zero bytes
  // are its value-initialised form (pointers, integers, empty classes).
  template <typename T>
  class zeroed_array
  {
    static_assert(std::is_trivially_copyable_v<T>
                  && std::is_trivially_destructible_v<T>);

  public:
    zeroed_array() = default;
    explicit zeroed_array(std::size_t n)
    {
      if (n > std::numeric_limits<std::size_t>::max() / sizeof(T))
        throw std::bad_array_new_length();
      data_ = static_cast<T*>(allocate_zeroed(n * sizeof(T)));
    }
    zeroed_array(zeroed_array&& o) noexcept
      : data_(std::exchange(o.data_, nullptr))
    {
    }
    zeroed_array&
    operator=(zeroed_array&& o) noexcept
    {
      zeroed_array old(std::move(*this));
      data_ = std::exchange(o.data_, nullptr);
      return *this;
    }
    ~zeroed_array()
    {
      if (data_)
        free_zeroed(data_);
    }

    T* get() const { return data_; }
    T& operator[](std::size_t i) const { return data_[i]; }
    explicit operator bool() const { return data_ != nullptr; }

  private:
    T* data_ = nullptr;
  };
}
