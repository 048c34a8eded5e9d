#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>

namespace vesk
{
  class bitvect;
  class bitvect_array;

  bitvect* make_bitvect(std::size_t bitcount);
  bitvect_array* make_bitvect_array(std::size_t bitcount,
                                    std::size_t vectcount);

  // A fixed-size vector of bits whose blocks follow the header in the same
  // allocation.  Made only by make_bitvect, clone and make_bitvect_array;
  // released with delete (never for a vector of an array).
  class bitvect
  {
  public:
    using block_t = std::uint32_t;
    static constexpr std::size_t bits_per_block = 32;

    bitvect(const bitvect&) = delete;
    bitvect& operator=(const bitvect&) = delete;

    ~bitvect() = default;
    static void operator delete(void* p);

    bitvect* clone() const;
    std::uint32_t hash() const;

    std::size_t size() const { return size_; }
    std::size_t block_count() const { return block_count_; }

    bool get(std::size_t pos) const;
    void set(std::size_t pos);
    void clear(std::size_t pos);
    // Raw block access, the unused bits of the last block included.
    block_t& block(std::size_t index);
    block_t block(std::size_t index) const;

    friend std::ostream& operator<<(std::ostream& os, const bitvect& v);

  private:
    friend bitvect* make_bitvect(std::size_t);
    friend bitvect_array* make_bitvect_array(std::size_t, std::size_t);

    // Clearing and non-clearing constructors: the non-clearing one is for
    // clones, whose blocks are copied right after.
    bitvect(std::size_t size, std::size_t block_count);
    bitvect(std::size_t size, std::size_t block_count, bool clear);

    // Placement only: a vector needs room for its blocks.
    static void* operator new(std::size_t) = delete;

    static std::size_t allocation_size(std::size_t block_count);

    std::size_t size_;
    std::size_t block_count_;
    block_t* storage_;
  };

  // vectcount bit vectors of the same size in one allocation.
  class bitvect_array
  {
  public:
    bitvect_array(const bitvect_array&) = delete;
    bitvect_array& operator=(const bitvect_array&) = delete;

    ~bitvect_array() = default;
    static void operator delete(void* p);

    std::size_t size() const { return size_; }
    bitvect& at(std::size_t index);
    const bitvect& at(std::size_t index) const;

    friend std::ostream& operator<<(std::ostream& os, const bitvect_array& a);

  private:
    friend bitvect_array* make_bitvect_array(std::size_t, std::size_t);

    bitvect_array(std::size_t size, std::size_t bvsize)
      : size_(size), bvsize_(bvsize)
    {
    }
    static void* operator new(std::size_t) = delete;

    // Offset of the first vector from the start of the array.
    static std::size_t header_size();
    char* first_vector();
    const char* first_vector() const;

    std::size_t size_;
    std::size_t bvsize_;  // distance in bytes between consecutive vectors
  };
}
