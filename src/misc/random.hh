#pragma once

namespace vesk
{
  // Random numbers drawn from the process-wide generator of the C library
  // (one seed fixes every sequence), each draw reduced to 0 .. 32767.
  // Not thread-safe.

  void seed_random(int seed);

  // Uniform in [0, 1), in steps of 2^-15.
  double random_unit();
  // 0 .. n - 1 for a positive n.
  int random_below(int n);
  // a .. b.
  int random_between(int a, int b);

  // Standard normal values: by the inverse distribution function, and by
  // the polar method (two values a draw, the second one kept for the next
  // call).
  double random_normal();
  double random_gaussian();

  // A Poisson-distributed count; -1 for a mean of 0 or less.
  int random_poisson(double mean);

  // A separate 48-bit linear congruential generator, starting at state 1.
  void random48_seed(unsigned seed);
  double random48_next();
}
