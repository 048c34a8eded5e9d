/*
 * Encodes int sequences as a bit stream of prefix codes packed into 32-bit words, and decodes them
 * back. bit_encoder turns each value, or each run of a repeated value, into a code and hands every
 * filled word to a sink. vector_sink appends the words to a vector, while bounded_sink writes them
 * into a fixed array. bit_decoder reads the same codes and passes exactly the requested number of
 * values to a callback. Both sides track the last value, starting at 0, and a run code repeats it.
 */
#include "misc/intvcomp.hh"

#include <cassert>

namespace vesk
{
  namespace
  {
    // Codes are written from the most significant bit of a word down and
    // may straddle two words.  Sink decides where the full words go.
    template <class Sink>
    class bit_encoder
    {
    public:
      explicit bit_encoder(Sink sink) : sink_(sink) {}

      void
      encode(const int* values, std::size_t n)
      {
        // Starts at 0 as in the decoder, so zeros at the start are coded as runs of the last
        // value.
        std::uint32_t last = 0;
        std::size_t i = 0;
        while (i < n)
          {
            std::uint32_t v = static_cast<std::uint32_t>(values[i]);
            if (v != last)
              {
                put_value(v);
                last = v;
                ++i;
                continue;
              }
            // The run includes the value at i. It is capped at 40 so that run - 9 fits the 5-bit
            // field (40 - 9 = 31).
            std::size_t run = 1;
            while (run < 40 && i + run < n
                   && static_cast<std::uint32_t>(values[i + run]) == last)
              ++run;
            // One or two zeros cost 2 bits each and a single 1 costs 3, which is no more than the
            // 6-bit short run code.
            if (last == 0 && run <= 2)
              for (std::size_t k = 0; k < run; ++k)
                put(0b00, 2);
            else if (last == 1 && run == 1)
              put(0b010, 3);
            else if (run <= 8)
              {
                // Runs of 1 to 8 are stored as 0 to 7. For example, 7, 7, 7 codes the first 7 as a
                // value and the other two as 101 001.
                put(0b101, 3);
                put(run - 1, 3);
              }
            else
              {
                // Runs of 9 to 40 are stored as 0 to 31.
                put(0b110, 3);
                put(run - 9, 5);
              }
            i += run;
          }
        flush();
      }

    private:
      void
      put_value(std::uint32_t v)
      {
        // The prefixes 101 and 110 are left to run codes. For example, v = 9 becomes 100 followed
        // by 0011.
        if (v == 0)
          put(0b00, 2);
        else if (v == 1)
          put(0b010, 3);
        else if (v <= 5)
          {
            put(0b011, 3);
            put(v - 2, 2);
          }
        else if (v <= 21)
          {
            put(0b100, 3);
            put(v - 6, 4);
          }
        else
          {
            put(0b111, 3);
            put(v, 32);
          }
      }

      // Appends the low `bits` bits of code (bits <= 32).
      void
      put(std::uint64_t code, unsigned bits)
      {
        // Before this, fewer than 32 bits are pending, and at most 32 are added, so at most 63
        // bits sit in the 64-bit buffer.
        std::uint64_t mask = (std::uint64_t(1) << bits) - 1;
        pending_ = (pending_ << bits) | (code & mask);
        pending_bits_ += bits;
        if (pending_bits_ >= 32)
          {
            pending_bits_ -= 32;
            // Sends the oldest 32 bits and keeps the rest. For example, 30 pending bits plus 3 new
            // ones send 32 and keep 1.
            sink_(static_cast<std::uint32_t>(pending_ >> pending_bits_));
            pending_ &= (std::uint64_t(1) << pending_bits_) - 1;
          }
      }

      // A partly filled last word goes out with zero low bits.
      void
      flush()
      {
        if (pending_bits_)
          sink_(static_cast<std::uint32_t>(pending_ << (32 - pending_bits_)));
        pending_bits_ = 0;
        pending_ = 0;
      }

      Sink sink_;
      std::uint64_t pending_ = 0;  // the low pending_bits_ bits are unwritten
      unsigned pending_bits_ = 0;  // always below 32 between calls
    };

    struct vector_sink
    {
      std::vector<std::uint32_t>* out;
      void operator()(std::uint32_t w) const { out->push_back(w); }
    };

    struct bounded_sink
    {
      // Points at the caller's write pointer because the encoder keeps its own copy of the sink,
      // and the caller needs the advanced pointer to compute dest_size.
      std::uint32_t** result;
      std::uint32_t* result_end;

      void
      operator()(std::uint32_t w) const
      {
        std::uint32_t*& result_ = *result;
        std::uint32_t* const result_end_ = result_end;
        assert(result_ < result_end_);
        *result_++ = w;
      }
    };

    // Reads the words once through a window of up to 63 bits.  Words past
    // the end read as zero, so asking for more values than were encoded
    // yields zeros rather than reading foreign memory.
    class bit_decoder
    {
    public:
      bit_decoder(const std::uint32_t* words, std::size_t count)
        : next_(words), end_(words + count)
      {
      }

      template <class Out>
      void
      decode(Out out, std::size_t size)
      {
        std::uint32_t last = 0;
        std::size_t produced = 0;
        while (produced < size)
          {
            std::size_t repeat = 0;
            // Mirrors put_value and the run codes: 00 is 0, 010 is 1, 011 is 2–5, 100 is 6–21, 101
            // is a short run, 110 is a long run, and 111 is a 32-bit value.
            switch (take(2))
              {
              case 0b00:
                last = 0;
                break;
              case 0b01:
                last = take(1) ? 2 + take(2) : 1;
                break;
              case 0b10:
                if (take(1))
                  repeat = take(3) + 1;
                else
                  last = 6 + take(4);
                break;
              default:
                if (take(1))
                  last = take(32);
                else
                  repeat = take(5) + 9;
                break;
              }
            // A value code emits the new last value once.
            if (!repeat)
              repeat = 1;
            // A repetition never writes past the requested count.
            for (; repeat && produced < size; --repeat, ++produced)
              out(static_cast<int>(last));
          }
      }

    private:
      std::uint32_t
      take(unsigned bits)
      {
        // Here look_bits_ < bits ≤ 32, so loading one word is enough, and the window stays within
        // 63 bits.
        if (look_bits_ < bits)
          {
            // Zero words decode as 00 codes, so a missing tail yields zeros.
            std::uint32_t w = next_ < end_ ? *next_++ : 0;
            window_ = (window_ << 32) | w;
            look_bits_ += 32;
          }
        look_bits_ -= bits;
        std::uint64_t mask = (std::uint64_t(1) << bits) - 1;
        std::uint32_t code = static_cast<std::uint32_t>((window_ >> look_bits_) & mask);
        window_ &= (std::uint64_t(1) << look_bits_) - 1;
        return code;
      }

      const std::uint32_t* next_;
      const std::uint32_t* end_;
      std::uint64_t window_ = 0;  // the low look_bits_ bits are unread
      unsigned look_bits_ = 0;
    };
  }

  void
  int_vector_compress(const std::vector<int>& input,
                      std::vector<std::uint32_t>& output)
  {
    bit_encoder<vector_sink>(vector_sink{&output}).encode(input.data(),
                                                          input.size());
  }

  std::vector<std::uint32_t>
  int_array_compress(const int* array, std::size_t n)
  {
    std::vector<std::uint32_t> output;
    bit_encoder<vector_sink>(vector_sink{&output}).encode(array, n);
    return output;
  }

  void
  int_array_array_compress(const int* array, std::size_t n,
                           std::uint32_t* dest, std::size_t& dest_size)
  {
    std::uint32_t* result = dest;
    bit_encoder<bounded_sink> enc(bounded_sink{&result, dest + dest_size});
    enc.encode(array, n);
    // The sink advanced result once for each word written.
    dest_size = result - dest;
  }

  void
  int_vector_vector_decompress(const std::vector<std::uint32_t>& input,
                               std::vector<int>& output, std::size_t size)
  {
    // Reserves once for the size new values that are appended below.
    output.reserve(output.size() + size);
    bit_decoder(input.data(), input.size())
      .decode([&output](int v) { output.push_back(v); }, size);
  }

  void
  int_vector_array_decompress(const std::vector<std::uint32_t>& input,
                              int* values, std::size_t size)
  {
    int_array_array_decompress(input.data(), input.size(), values, size);
  }

  void
  int_array_array_decompress(const std::uint32_t* words,
                             std::size_t word_count,
                             int* values, std::size_t size)
  {
    bit_decoder(words, word_count).decode([&values](int v) { *values++ = v; },
                                          size);
  }
}
