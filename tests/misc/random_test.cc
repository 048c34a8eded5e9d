/*
 * Tests for the shared random generator: the repeatability of seeding, the 15-bit granularity of
 * random_unit, integer ranges, normal draws by quantile and by pairs, Poisson draws, and a
 * separate 48-bit linear congruential generator. Every draw comes from one hidden state. The
 * helpers therefore search for a seed whose first draw has a chosen value and then reseed, so that
 * a test knows exactly which draw the function under test receives. The statistical checks use
 * fixed seeds, so they give the same result on every run.
 */
#include "misc/random.hh"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

namespace
{
  // The draw behind one random_unit (0 .. 32767).
  int
  next_draw()
  {
    // random_unit yields multiples of 1/32768, so scaling by 32768 recovers the integer draw
    // exactly.
    return static_cast<int>(vesk::random_unit() * 32768);
  }

  // A seed whose first draw is `draw`: lets a test choose the value that a
  // function sees.
  int
  seed_with_first_draw(int draw)
  {
    // Each attempt reseeds the shared generator and consumes a draw, so callers must seed again
    // with the returned seed before using it.
    for (int seed = 0;; ++seed)
      {
        vesk::seed_random(seed);
        if (next_draw() == draw)
          return seed;
      }
  }

  double
  mean_of(const std::vector<double>& v)
  {
    double sum = 0;
    for (double x : v)
      sum += x;
    // Population statistics: both divide by the count, not the count minus one.
    return sum / v.size();
  }

  double
  variance_of(const std::vector<double>& v)
  {
    double m = mean_of(v);
    double sum = 0;
    for (double x : v)
      sum += (x - m) * (x - m);
    return sum / v.size();
  }
}

TEST(random, same_seed_same_sequence)
{
  std::vector<double> first, second;
  vesk::seed_random(42);
  for (int i = 0; i < 100; ++i)
    first.push_back(vesk::random_unit());
  vesk::seed_random(42);
  for (int i = 0; i < 100; ++i)
    second.push_back(vesk::random_unit());
  EXPECT_EQ(first, second);
  vesk::seed_random(43);
  EXPECT_NE(vesk::random_unit(), first[0]);
}

TEST(random, draws_are_reduced_to_15_bits)
{
  vesk::seed_random(1);
  int low = 32768, high = -1;
  std::set<int> upper_half;
  for (int i = 0; i < 200000; ++i)
    {
      double u = vesk::random_unit();
      ASSERT_GE(u, 0.0);
      ASSERT_LT(u, 1.0);
      double scaled = u * 32768;
      // An integral scaled value confirms the 15-bit granularity. The upper half has 16384
      // possible values, so seeing more than 16000 of them shows that nearly all occur.
      ASSERT_EQ(scaled, std::floor(scaled));
      int d = static_cast<int>(scaled);
      low = std::min(low, d);
      high = std::max(high, d);
      if (d >= 16384)
        upper_half.insert(d);
    }
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 32767);
  EXPECT_GT(upper_half.size(), 16000u);
}

TEST(random, integer_ranges)
{
  vesk::seed_random(7);
  std::set<int> between;
  for (int i = 0; i < 1000; ++i)
    {
      // random_below(1) and a one-value range have a single possible result. random_between
      // includes both ends, as the set {1, 2, 3, 4} checks.
      EXPECT_EQ(vesk::random_below(1), 0);
      EXPECT_EQ(vesk::random_between(3, 3), 3);
      between.insert(vesk::random_between(1, 4));
      int b = vesk::random_below(10);
      EXPECT_GE(b, 0);
      EXPECT_LT(b, 10);
      int n = vesk::random_between(-2, 2);
      EXPECT_GE(n, -2);
      EXPECT_LE(n, 2);
    }
  EXPECT_EQ(between, (std::set<int>{1, 2, 3, 4}));
}

TEST(random, normal_by_the_quantile)
{
  // A draw of 0 maps to probability 0, whose quantile the function reports as -1e20. A draw of
  // 16384 is the middle, giving a value just above zero.
  vesk::seed_random(seed_with_first_draw(0));
  EXPECT_EQ(vesk::random_normal(), -1e20);

  vesk::seed_random(seed_with_first_draw(16384));
  double mid = vesk::random_normal();
  EXPECT_GT(mid, 0.0);
  EXPECT_LT(mid, 1e-7);

  // The quantile is odd: draws d and 32768 - d give opposite values.
  vesk::seed_random(seed_with_first_draw(1000));
  double lo = vesk::random_normal();
  vesk::seed_random(seed_with_first_draw(31768));
  double hi = vesk::random_normal();
  EXPECT_NEAR(lo, -hi, 1e-12);
  // Φ⁻¹(1000 / 32768) is about -1.873; the approximation is good to 1e-7
  // or so.
  EXPECT_NEAR(lo, -1.8733, 1e-3);

  vesk::seed_random(3);
  std::vector<double> v;
  for (int i = 0; i < 20000; ++i)
    v.push_back(vesk::random_normal());
  EXPECT_NEAR(mean_of(v), 0.0, 0.05);
  EXPECT_NEAR(variance_of(v), 1.0, 0.05);
}

TEST(random, gaussian_returns_both_values_of_a_pair)
{
  // Find a seed whose first pair of draws falls inside the unit circle.
  double u = 0, v = 0, s = 0;
  int seed = 0;
  for (;; ++seed)
    {
      vesk::seed_random(seed);
      u = 2.0 * next_draw() / 32768 - 1;
      v = 2.0 * next_draw() / 32768 - 1;
      s = u * u + v * v;
      if (s > 0 && s < 1)
        break;
    }
  // The polar method: with s = u² + v² in (0, 1), both u·f and v·f are normal. The first is
  // returned now and the second is kept for the next call.
  double f = std::sqrt(-2 * std::log(s) / s);
  vesk::seed_random(seed);
  EXPECT_DOUBLE_EQ(vesk::random_gaussian(), u * f);
  // Seeding does not clear the kept value.
  vesk::seed_random(seed + 1);
  EXPECT_DOUBLE_EQ(vesk::random_gaussian(), v * f);

  vesk::seed_random(5);
  std::vector<double> all;
  for (int i = 0; i < 20000; ++i)
    all.push_back(vesk::random_gaussian());
  EXPECT_NEAR(mean_of(all), 0.0, 0.05);
  EXPECT_NEAR(variance_of(all), 1.0, 0.05);
}

TEST(random, poisson)
{
  // A mean of zero or below yields -1 instead of a draw.
  EXPECT_EQ(vesk::random_poisson(0), -1);
  EXPECT_EQ(vesk::random_poisson(-3), -1);
  vesk::seed_random(11);
  std::vector<double> v;
  for (int i = 0; i < 20000; ++i)
    {
      int k = vesk::random_poisson(4);
      ASSERT_GE(k, 0);
      v.push_back(k);
    }
  EXPECT_NEAR(mean_of(v), 4.0, 0.1);
  EXPECT_NEAR(variance_of(v), 4.0, 0.2);
}

TEST(random, random48)
{
  // The state advances as state·a + c modulo 2^48, and the top 32 of the 48 bits are scaled into
  // [0, 1). The expectations start from a state of 1.
  const std::uint64_t a = 25214903917ull, c = 2838, mask = (1ull << 48) - 1;
  std::uint64_t state = (1 * a + c) & mask;
  EXPECT_EQ(vesk::random48_next(), std::ldexp(double(state >> 16), -32));
  state = (state * a + c) & mask;
  EXPECT_EQ(vesk::random48_next(), std::ldexp(double(state >> 16), -32));

  // The seed takes its low 16 bits from one draw of the shared generator.
  int seed = seed_with_first_draw(12345);
  vesk::seed_random(seed);
  // The 32-bit seed fills the high bits, and the shared generator's draw, here 12345, fills the
  // low 16 bits.
  vesk::random48_seed(0xFFFFFFFFu);
  state = ((0xFFFFFFFFull << 16 | 12345) * a + c) & mask;
  double x = vesk::random48_next();
  EXPECT_EQ(x, std::ldexp(double(state >> 16), -32));
  EXPECT_GE(x, 0.0);
  EXPECT_LT(x, 1.0);
}
