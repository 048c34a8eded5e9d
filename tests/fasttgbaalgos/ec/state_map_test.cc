// The checks' open-addressing state map against std::map, over states
// whose hashes collide on purpose (so that probe runs wrap around the end
// of the array and deletions shift entries back across it), with distinct
// but equal state objects as the product's states are.

#include "fasttgbaalgos/ec/state_map.hh"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <memory>
#include <random>
#include <vector>

using namespace vesk;

namespace
{
  // A state equal to every state of the same number; its hash is the
  // number modulo buckets, so many numbers share a hash.
  class numbered final : public fasttgba_state
  {
  public:
    numbered(int n, int buckets) : n_(n), buckets_(buckets) {}
    ~numbered() override = default;

    int
    compare_to(const fasttgba_state* other) const override
    {
      int o = static_cast<const numbered*>(other)->n_;
      return (n_ > o) - (n_ < o);
    }
    std::size_t hash_value() const override { return n_ % buckets_; }
    const fasttgba_state* add_reference() const override { return this; }
    void release_reference() const override {}

  private:
    int n_;
    int buckets_;
  };

  struct map_case
  {
    int buckets;
    int numbers;
  };

  void
  PrintTo(const map_case& c, std::ostream* os)
  {
    *os << c.numbers << " states, " << c.buckets << " hashes";
  }
}

class state_map_against_map : public testing::TestWithParam<map_case>
{
};

TEST_P(state_map_against_map, agrees_on_every_operation)
{
  const map_case c = GetParam();
  // Two objects per number: keys are found through equal, not identical,
  // states.
  std::vector<std::unique_ptr<numbered>> keys;
  std::vector<std::unique_ptr<numbered>> probes;
  for (int n = 0; n < c.numbers; ++n)
    {
      keys.push_back(std::make_unique<numbered>(n, c.buckets));
      probes.push_back(std::make_unique<numbered>(n, c.buckets));
    }
  fast_state_hash_map<int> m;
  std::map<int, int> reference;
  std::mt19937 gen(7);
  std::uniform_int_distribution<int> number(0, c.numbers - 1);
  std::uniform_int_distribution<int> op(0, 2);
  for (int step = 0; step < 20000; ++step)
    {
      int n = number(gen);
      switch (op(gen))
        {
        case 0:
          {
            auto [i, inserted] = m.emplace(keys[n].get(), step);
            auto [r, ref_inserted] = reference.emplace(n, step);
            ASSERT_EQ(inserted, ref_inserted);
            ASSERT_EQ(i->second, r->second);
            break;
          }
        case 1:
          ASSERT_EQ(m.erase(probes[n].get()), reference.erase(n));
          break;
        default:
          {
            auto i = m.find(probes[n].get());
            auto r = reference.find(n);
            ASSERT_EQ(i == m.end(), r == reference.end());
            if (r != reference.end())
              {
                ASSERT_EQ(i->second, r->second);
                ASSERT_EQ(i->first, keys[n].get());
              }
          }
        }
      ASSERT_EQ(m.size(), reference.size());
    }
  // Iteration visits every entry once, with its value.
  std::map<const fasttgba_state*, int> visited;
  for (auto& e : m)
    visited[e.first] = e.second;
  ASSERT_EQ(visited.size(), reference.size());
  for (auto [n, v] : reference)
    EXPECT_EQ(visited[keys[n].get()], v);
}

INSTANTIATE_TEST_SUITE_P(
  collisions, state_map_against_map,
  testing::Values(map_case{1, 40}, map_case{3, 200}, map_case{1000, 5000}));

// Maps of a few hundred thousand states have slot arrays of megabytes,
// aligned for huge pages; blocks freed by growth and clear() come back
// from the heap dirty, and must come back empty.
TEST(state_map_large, refills_after_growth_and_clear)
{
  const int numbers = 300000;
  std::vector<std::unique_ptr<numbered>> keys;
  for (int n = 0; n < 2 * numbers; ++n)
    keys.push_back(std::make_unique<numbered>(n, 2 * numbers));
  fast_state_hash_map<int> m;
  for (int round = 0; round < 2; ++round)
    {
      // Round 0 keeps the even numbers and grows step by step, round 1
      // the odd ones after making room for all at once.
      if (round == 1)
        m.reserve(numbers);
      for (int n = round; n < 2 * numbers; n += 2)
        ASSERT_TRUE(m.emplace(keys[n].get(), n + round).second);
      ASSERT_EQ(m.size(), static_cast<std::size_t>(numbers));
      for (int n = 0; n < 2 * numbers; ++n)
        {
          auto i = m.find(keys[n].get());
          if (n % 2 != round)
            ASSERT_EQ(i, m.end()) << n;
          else
            {
              ASSERT_NE(i, m.end()) << n;
              ASSERT_EQ(i->second, n + round);
            }
        }
      m.clear();
      ASSERT_TRUE(m.empty());
    }
}
