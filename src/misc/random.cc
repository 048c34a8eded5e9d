/*
 * Uniform, normal and Poisson draws built on the C library's rand(), each draw first reduced to 15
 * bits by draw15, plus a separate 48-bit linear congruential generator. The polar method and the
 * 48-bit generator keep state in this file between calls, so a sequence depends on the order of
 * the calls. Seeding the 48-bit generator also takes one draw from rand().
 */
#include "misc/random.hh"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace vesk
{
  namespace
  {
    constexpr unsigned long generator_range = RAND_MAX + 1ul;
    static_assert(generator_range >= 32768, "rand() draws fewer than 15 bits");

    // How far to shift a draw to keep its top 15 bits, when the range is a
    // power of two (the usual case: 2^15 or 2^31).
    constexpr int
    reduction_shift()
    {
      int shift = 0;
      // Counts the halvings down to 2^15: for a range of 2^31 the shift is 16, and 2^31 >> 16 =
      // 32768.
      for (unsigned long r = generator_range; r > 32768; r >>= 1)
        ++shift;
      return shift;
    }

    constexpr bool range_is_power_of_two =
      (generator_range & (generator_range - 1)) == 0;

    // One draw in 0 .. 32767: the high bits of the C library's draw, which
    // are the better ones of a linear generator.
    int
    draw15()
    {
      unsigned long r = static_cast<unsigned long>(std::rand());
      if constexpr (range_is_power_of_two)
        return static_cast<int>(r >> reduction_shift());
      else
        return static_cast<int>(r % 32768);
    }

    bool gaussian_cached = false;
    double gaussian_next = 0.0;

    std::uint64_t random48_state = 1;
    constexpr std::uint64_t mask48 = (std::uint64_t(1) << 48) - 1;
  }

  void
  seed_random(int seed)
  {
    std::srand(static_cast<unsigned>(seed));
  }

  double
  random_unit()
  {
    return draw15() / 32768.0;
  }

  int
  random_below(int n)
  {
    // random_unit stays below 1, so n * u < n and truncation gives 0 .. n - 1: for n = 10 and u =
    // 0.99997, the result is 9.
    return static_cast<int>(n * random_unit());
  }

  int
  random_between(int a, int b)
  {
    return a + static_cast<int>((b - a + 1) * random_unit());
  }

  double
  random_normal()
  {
    // Odeh and Evans' rational approximation of the normal quantile.
    double u = random_unit();
    // With steps of 2^-15, this holds only for a draw of 0, where log(0) would be infinite.
    if (u < 1e-20)
      return -1e20;
    double p = u < 1 - u ? u : 1 - u;
    double t = std::sqrt(-2 * std::log(p));
    double num = (((4.53642210148e-5 * t + 0.0204231210245) * t
                   + 0.342242088547) * t + 1) * t + 0.322232431088;
    double den = (((0.0038560700634 * t + 0.10353775285) * t
                   + 0.531103462366) * t + 0.588581570495) * t
      + 0.099348462606;
    double c = num / den;
    return u < 0.5 ? c - t : t - c;
  }

  double
  random_gaussian()
  {
    if (gaussian_cached)
      {
        gaussian_cached = false;
        return gaussian_next;
      }
    double u, v, s;
    do
      {
        u = 2.0 * draw15() / 32768.0 - 1;
        v = 2.0 * draw15() / 32768.0 - 1;
        s = u * u + v * v;
      }
    while (s <= 0 || s >= 1);
    double f = std::sqrt(-2 * std::log(s) / s);
    gaussian_next = v * f;
    gaussian_cached = true;
    return u * f;
  }

  int
  random_poisson(double mean)
  {
    int count = 0;
    double sum = 0;
    // Adds exponential gaps until their sum reaches the mean. 1 - u lies in (0, 1], so the log is
    // never taken of 0.
    while (sum < mean)
      {
        sum += -std::log(1 - random_unit());
        ++count;
      }
    return count - 1;
  }

  void
  random48_seed(unsigned seed)
  {
    // The seed fills bits 16 to 47 and one 15-bit draw fills the low bits, so bit 15 starts at 0.
    random48_state = ((std::uint64_t(seed) << 16)
                      | static_cast<std::uint64_t>(draw15())) & mask48;
  }

  double
  random48_next()
  {
    random48_state = (random48_state * 0x5DEECE66Dull + 0xB16) & mask48;
    // The top 32 of the 48 state bits, scaled by 2^-32, give a value in [0, 1).
    return static_cast<double>(random48_state >> 16) * 0x1p-32;
  }
}
