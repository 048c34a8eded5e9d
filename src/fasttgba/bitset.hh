#pragma once

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>

namespace vesk
{
  // The bit sets of cubes and mark sets: bit i is proposition or mark i,
  // stored in 32-bit blocks so that a mark set converts to a word cheaply.
  //
  // Cubes and mark sets are values that the checks copy for every
  // transition they look at (condition_cube() and acceptance_marks() return
  // them by value), and a bit set that keeps its blocks on the heap turns
  // each copy into an allocation.  Automata seldom have more than 64
  // propositions or marks, so up to two blocks live inside the set and only
  // larger sets take a heap array.
  class fast_bitset
  {
  public:
    using block_type = std::uint32_t;
    static constexpr std::size_t bits_per_block = 32;
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    fast_bitset() noexcept { inline_[0] = inline_[1] = 0; }
    // size bits, the first ones taken from value (bits of value beyond
    // size are dropped).
    explicit fast_bitset(std::size_t size, unsigned long value = 0)
    {
      // Marks and cubes are made at every transition a search follows,
      // nearly always of a size that fits inline.
      if (size <= inline_blocks * bits_per_block)
        {
          size_ = static_cast<std::uint32_t>(size);
          std::uint64_t v = value;
          if (size < 64)
            v &= (std::uint64_t(1) << size) - 1;
          inline_[0] = static_cast<block_type>(v);
          inline_[1] = static_cast<block_type>(v >> bits_per_block);
        }
      else
        make_blocks(size, value);
    }
    fast_bitset(const fast_bitset& other);
    fast_bitset(fast_bitset&& other) noexcept;
    fast_bitset& operator=(const fast_bitset& other);
    fast_bitset& operator=(fast_bitset&& other) noexcept;
    ~fast_bitset()
    {
      if (on_heap())
        delete[] heap_;
    }

    std::size_t size() const { return size_; }
    // New bits are clear; bits beyond a smaller size are dropped.
    void resize(std::size_t size);

    void
    set(std::size_t i)
    {
      assert(i < size_);
      blocks()[i / bits_per_block] |= bit(i);
    }
    void
    reset(std::size_t i)
    {
      assert(i < size_);
      blocks()[i / bits_per_block] &= ~bit(i);
    }
    bool
    test(std::size_t i) const
    {
      assert(i < size_);
      return blocks()[i / bits_per_block] & bit(i);
    }

    std::size_t count() const;
    bool none() const;
    // Every bit below size() is set.
    bool all() const;
    // Some bit is set in both; sets of different sizes meet on their
    // common blocks.
    bool intersects(const fast_bitset& other) const;

    // The operands of these have the same size.
    fast_bitset& operator|=(const fast_bitset& other);
    fast_bitset& operator&=(const fast_bitset& other);
    fast_bitset& operator^=(const fast_bitset& other);
    fast_bitset& operator-=(const fast_bitset& other);
    fast_bitset operator~() const;
    // Same size and same bits.
    bool operator==(const fast_bitset& other) const;

    // No bit is set in both at | bt and af | bf, where at and af have one
    // size and bt and bf another (the shorter pair counts as padded with
    // clear bits).
    static bool disjoint_unions(const fast_bitset& at, const fast_bitset& af,
                                const fast_bitset& bt, const fast_bitset& bf);

    // The lowest set bit, or the lowest above i; npos when there is none.
    std::size_t find_first() const { return find_from(0); }
    std::size_t find_next(std::size_t i) const { return find_from(i + 1); }

  private:
    static constexpr std::size_t inline_blocks = 2;

    static block_type
    bit(std::size_t i)
    {
      return block_type(1) << (i % bits_per_block);
    }
    static std::size_t
    blocks_for(std::size_t size)
    {
      return (size + bits_per_block - 1) / bits_per_block;
    }
    std::size_t block_count() const { return blocks_for(size_); }
    bool on_heap() const { return size_ > inline_blocks * bits_per_block; }
    block_type* blocks() { return on_heap() ? heap_ : inline_; }
    const block_type* blocks() const { return on_heap() ? heap_ : inline_; }
    // The inline blocks as one word.  Bits beyond the size are clear in
    // the inline blocks (every operation keeps them so), which lets the
    // common small sets be handled a word at a time.
    std::uint64_t
    inline_word() const
    {
      return inline_[0] | std::uint64_t(inline_[1]) << bits_per_block;
    }
    void
    set_inline_word(std::uint64_t w)
    {
      inline_[0] = static_cast<block_type>(w);
      inline_[1] = static_cast<block_type>(w >> bits_per_block);
    }
    // Clears the bits of the last block that lie beyond the size.
    void
    clear_tail()
    {
      if (std::size_t used = size_ % bits_per_block)
        blocks()[block_count() - 1] &= (block_type(1) << used) - 1;
    }
    // Takes other's blocks (its heap array, if any, now belongs to this
    // set, whose size is already other's) and leaves other empty.
    void take_blocks(fast_bitset& other) noexcept;
    // The constructor's other case: the blocks on the heap.
    void make_blocks(std::size_t size, unsigned long value);
    std::size_t find_from(std::size_t i) const;

    std::uint32_t size_ = 0;
    union
    {
      block_type inline_[inline_blocks];
      block_type* heap_;
    };
  };

  inline fast_bitset::fast_bitset(const fast_bitset& other)
    : size_(other.size_)
  {
    if (!other.on_heap())
      {
        inline_[0] = other.inline_[0];
        inline_[1] = other.inline_[1];
        return;
      }
    heap_ = new block_type[block_count()];
    for (std::size_t b = 0; b < block_count(); ++b)
      heap_[b] = other.heap_[b];
  }

  inline fast_bitset::fast_bitset(fast_bitset&& other) noexcept
    : size_(other.size_)
  {
    take_blocks(other);
  }

  inline fast_bitset&
  fast_bitset::operator=(fast_bitset&& other) noexcept
  {
    if (this == &other)
      return *this;
    if (on_heap())
      delete[] heap_;
    size_ = other.size_;
    take_blocks(other);
    return *this;
  }

  inline void
  fast_bitset::take_blocks(fast_bitset& other) noexcept
  {
    // Only the member in use may be read: the heap pointer of a large set,
    // the inline blocks of a small one.
    if (other.on_heap())
      heap_ = other.heap_;
    else
      set_inline_word(other.inline_word());
    other.size_ = 0;
    other.set_inline_word(0);
  }

  inline std::size_t
  fast_bitset::count() const
  {
    if (!on_heap())
      return static_cast<std::size_t>(std::popcount(inline_word()));
    std::size_t res = 0;
    const block_type* b = blocks();
    for (std::size_t i = 0; i < block_count(); ++i)
      res += std::popcount(b[i]);
    return res;
  }

  inline bool
  fast_bitset::all() const
  {
    if (!on_heap())
      {
        std::uint64_t full = size_ == 64 ? ~std::uint64_t(0)
                                         : (std::uint64_t(1) << size_) - 1;
        return inline_word() == full;
      }
    const block_type* b = blocks();
    std::size_t full = size_ / bits_per_block;
    for (std::size_t i = 0; i < full; ++i)
      if (b[i] != static_cast<block_type>(~block_type(0)))
        return false;
    std::size_t rest = size_ % bits_per_block;
    block_type low = (block_type(1) << rest) - 1;
    return rest == 0 || (b[full] & low) == low;
  }

  inline bool
  fast_bitset::none() const
  {
    if (!on_heap())
      return !inline_word();
    const block_type* b = blocks();
    for (std::size_t i = 0; i < block_count(); ++i)
      if (b[i])
        return false;
    return true;
  }

  inline bool
  fast_bitset::intersects(const fast_bitset& other) const
  {
    if (!on_heap() && !other.on_heap())
      return inline_word() & other.inline_word();
    std::size_t n = block_count() < other.block_count() ? block_count()
                                                         : other.block_count();
    const block_type* a = blocks();
    const block_type* b = other.blocks();
    for (std::size_t i = 0; i < n; ++i)
      if (a[i] & b[i])
        return true;
    return false;
  }

  inline fast_bitset&
  fast_bitset::operator|=(const fast_bitset& other)
  {
    assert(size_ == other.size_);
    if (!on_heap())
      {
        set_inline_word(inline_word() | other.inline_word());
        return *this;
      }
    block_type* a = blocks();
    const block_type* b = other.blocks();
    for (std::size_t i = 0; i < block_count(); ++i)
      a[i] |= b[i];
    return *this;
  }

  inline fast_bitset&
  fast_bitset::operator&=(const fast_bitset& other)
  {
    assert(size_ == other.size_);
    if (!on_heap())
      {
        set_inline_word(inline_word() & other.inline_word());
        return *this;
      }
    block_type* a = blocks();
    const block_type* b = other.blocks();
    for (std::size_t i = 0; i < block_count(); ++i)
      a[i] &= b[i];
    return *this;
  }

  inline fast_bitset&
  fast_bitset::operator^=(const fast_bitset& other)
  {
    assert(size_ == other.size_);
    if (!on_heap())
      {
        set_inline_word(inline_word() ^ other.inline_word());
        return *this;
      }
    block_type* a = blocks();
    const block_type* b = other.blocks();
    for (std::size_t i = 0; i < block_count(); ++i)
      a[i] ^= b[i];
    return *this;
  }

  inline fast_bitset&
  fast_bitset::operator-=(const fast_bitset& other)
  {
    assert(size_ == other.size_);
    if (!on_heap())
      {
        set_inline_word(inline_word() & ~other.inline_word());
        return *this;
      }
    block_type* a = blocks();
    const block_type* b = other.blocks();
    for (std::size_t i = 0; i < block_count(); ++i)
      a[i] &= ~b[i];
    return *this;
  }

  inline bool
  fast_bitset::disjoint_unions(const fast_bitset& at, const fast_bitset& af,
                               const fast_bitset& bt, const fast_bitset& bf)
  {
    assert(at.size_ == af.size_ && bt.size_ == bf.size_);
    if (!at.on_heap() && !bt.on_heap())
      return !((at.inline_word() | bt.inline_word())
               & (af.inline_word() | bf.inline_word()));
    const block_type* a1 = at.blocks();
    const block_type* a0 = af.blocks();
    const block_type* b1 = bt.blocks();
    const block_type* b0 = bf.blocks();
    std::size_t na = at.block_count();
    std::size_t nb = bt.block_count();
    std::size_t n = na < nb ? na : nb;
    for (std::size_t i = 0; i < n; ++i)
      if ((a1[i] | b1[i]) & (a0[i] | b0[i]))
        return false;
    for (std::size_t i = n; i < na; ++i)
      if (a1[i] & a0[i])
        return false;
    for (std::size_t i = n; i < nb; ++i)
      if (b1[i] & b0[i])
        return false;
    return true;
  }

  inline bool
  fast_bitset::operator==(const fast_bitset& other) const
  {
    if (size_ != other.size_)
      return false;
    if (!on_heap())
      return inline_word() == other.inline_word();
    const block_type* a = blocks();
    const block_type* b = other.blocks();
    for (std::size_t i = 0; i < block_count(); ++i)
      if (a[i] != b[i])
        return false;
    return true;
  }

  // A value keeps the size its table had when the value was built, and a
  // table may grow between two conversions that share it.  Bits beyond a
  // value's size are clear, so two values of different sizes combine and
  // compare as if the shorter one were padded with clear bits.

  // Applies op(a, b) in place after padding the shorter operand.
  template <typename Op>
  void
  combine_bits(fast_bitset& a, const fast_bitset& b, Op op)
  {
    if (a.size() < b.size())
      a.resize(b.size());
    if (a.size() == b.size())
      {
        op(a, b);
        return;
      }
    fast_bitset padded(b);
    padded.resize(a.size());
    op(a, padded);
  }

  inline bool
  same_bits(const fast_bitset& a, const fast_bitset& b)
  {
    if (a.size() == b.size())
      return a == b;
    const fast_bitset& shorter = a.size() < b.size() ? a : b;
    fast_bitset padded(shorter);
    padded.resize(a.size() < b.size() ? b.size() : a.size());
    return padded == (a.size() < b.size() ? b : a);
  }

  // Bit i of b, clear when b is too short to hold it.
  inline bool
  test_bit(const fast_bitset& b, std::size_t i)
  {
    return i < b.size() && b.test(i);
  }
}
