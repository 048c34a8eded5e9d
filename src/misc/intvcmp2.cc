#include "misc/intvcmp2.hh"

#include <cassert>

namespace vesk
{
  namespace
  {
    struct word_kind
    {
      std::uint32_t tag;        // already in place in the top bits
      unsigned per_word;        // values per word
      unsigned bits;            // bits per value
      std::uint32_t max_value;
    };

    // Kind 4 leaves bit 27 clear: 4 tag bits and three 9-bit slots.
    constexpr word_kind kinds[] = {
      {0x00000000u, 30, 1, 1},
      {0x40000000u, 10, 3, 7},
      {0x80000000u, 6, 5, 31},
      {0xC0000000u, 4, 7, 127},
      {0xD0000000u, 3, 9, 511},
      {0xE0000000u, 2, 14, 16383},
      {0xF0000000u, 1, 28, 268435455},
    };
    constexpr unsigned kind_count = sizeof(kinds) / sizeof(kinds[0]);

    // The kind for the s values left at the end of the input: the widest
    // one that holds them all.
    unsigned
    kind_for_left(std::size_t s)
    {
      assert(s >= 1 && s <= 30);
      if (s <= 4)
        return 7 - s;
      if (s <= 6)
        return 2;
      if (s <= 10)
        return 1;
      return 0;
    }

    unsigned
    kind_of_word(std::uint32_t w)
    {
      switch (w >> 30)
        {
        case 0:
          return 0;
        case 1:
          return 1;
        case 2:
          return 2;
        default:
          return 3 + ((w >> 28) & 3);
        }
    }

    class packer
    {
    public:
      packer(std::uint32_t* dest, std::size_t capacity)
        : result_(dest), result_end_(dest + capacity)
      {
      }

      // Packs `count` values (count <= per_word) into one word of kind k;
      // the slots after them stay zero.
      void
      emit(unsigned k, const int* values, std::size_t count)
      {
        const word_kind& kind = kinds[k];
        assert(count <= kind.per_word);
        std::uint32_t w = kind.tag;
        for (std::size_t j = 0; j < count; ++j)
          {
            std::uint32_t v = static_cast<std::uint32_t>(values[j]);
            assert(v <= kind.max_value);
            w |= v << ((kind.per_word - 1 - j) * kind.bits);
          }
        assert(result_ < result_end_);
        *result_++ = w;
      }

      std::uint32_t* result_;
      std::uint32_t* const result_end_;
    };
  }

  void
  int_array_array_compress2(const int* array, std::size_t n,
                            std::uint32_t* dest, std::size_t& dest_size)
  {
    packer out(dest, dest_size);
    std::size_t pos = 0;
    while (pos < n)
      {
        unsigned k = 0;
        std::size_t s = 0;
        for (;;)
          {
            std::uint32_t value = static_cast<std::uint32_t>(array[pos + s]);
            assert(value <= int_compress2_max_value);
            bool cut = false;
            while (value > kinds[k].max_value)
              {
                ++k;
                assert(k < kind_count);
                if (kinds[k].per_word < s + 1)
                  {
                    cut = true;
                    break;
                  }
              }
            if (cut)
              {
                // The values scanned so far fit a narrower kind; the
                // widest kind that still reaches this one holds fewer.
                out.emit(k, array + pos, kinds[k].per_word);
                pos += kinds[k].per_word;
                break;
              }
            ++s;
            if (s == kinds[k].per_word)
              {
                out.emit(k, array + pos, s);
                pos += s;
                break;
              }
            if (pos + s == n)
              {
                unsigned last = kind_for_left(s);
                out.emit(last, array + pos, s);
                pos += s;
                break;
              }
          }
      }
    dest_size = out.result_ - dest;
  }

  void
  int_array_array_decompress2(const std::uint32_t* words,
                              std::size_t word_count,
                              int* values, std::size_t& values_size)
  {
    std::size_t written = 0;
    const std::size_t capacity = values_size;
    for (std::size_t i = 0; i < word_count && written < capacity; ++i)
      {
        std::uint32_t w = words[i];
        const word_kind& kind = kinds[kind_of_word(w)];
        std::uint32_t mask = (std::uint32_t(1) << kind.bits) - 1;
        for (unsigned j = 0; j < kind.per_word && written < capacity; ++j)
          values[written++] = static_cast<int>(
            (w >> ((kind.per_word - 1 - j) * kind.bits)) & mask);
      }
    values_size = written;
  }
}
