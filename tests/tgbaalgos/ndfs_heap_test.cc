// The heap of a nested search that keeps its cyan states apart: which copy
// of a state the caller goes on with, how a state moves from cyan to blue,
// and that every state it took is given back exactly once.

#include "tgbaalgos/ndfs_heap.hh"

#include "support/automata.hh"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

using namespace vesk;

namespace
{
  using numbered_state = test::graph_automaton::numbered_state;
  using heap_type = explicit_cyan_blue_heap<int, std::string>;

  // Numbered states whose live copies are counted.
  class counted_states
  {
  public:
    const state* make(int n) const { return new numbered_state(n, live_); }
    int live() const { return *live_; }

  private:
    std::shared_ptr<int> live_ = std::make_shared<int>(0);
  };

  int
  number_of(const state* s)
  {
    return dynamic_cast<const numbered_state*>(s)->number();
  }

  TEST(ExplicitCyanBlueHeap, StateTurnedBlueIsGivenBackOnce)
  {
    counted_states states;
    {
      heap_type heap;
      for (int n = 0; n < 3; ++n)
        heap.insert_cyan(states.make(n), "cyan " + std::to_string(n));
      const state* s = states.make(1);
      heap_type::entry_ref r = heap.find(s);
      ASSERT_TRUE(r.is_cyan());
      EXPECT_EQ(r.cyan_entry(), "cyan 1");
      r.paint_blue(7);
      // The handle follows its state into the blue map.
      EXPECT_FALSE(r.is_cyan());
      EXPECT_FALSE(r.is_white());
      EXPECT_EQ(r.blue_entry(), 7);
      r.blue_entry() = 8;

      const state* again = states.make(1);
      heap_type::entry_ref b = heap.find(again);
      EXPECT_EQ(again, s);
      EXPECT_FALSE(b.is_cyan());
      EXPECT_EQ(b.blue_entry(), 8);
      EXPECT_EQ(heap.size(), 3u);
      EXPECT_EQ(states.live(), 3);
    }
    EXPECT_EQ(states.live(), 0);
  }

  enum class colour { white, cyan, blue };

  struct find_case
  {
    const char* what;
    colour of_state;
  };

  void
  PrintTo(const find_case& c, std::ostream* os)
  {
    *os << c.what;
  }

  class ExplicitCyanBlueHeapFind : public testing::TestWithParam<find_case>
  {
  };

  TEST_P(ExplicitCyanBlueHeapFind, CallerGoesOnWithTheHeldCopy)
  {
    const find_case& c = GetParam();
    counted_states states;
    {
      heap_type heap;
      heap.insert_cyan(states.make(0), "other");
      const state* held = nullptr;
      if (c.of_state != colour::white)
        {
          held = states.make(1);
          heap.insert_cyan(held, "mine");
          if (c.of_state == colour::blue)
            {
              const state* s = held;
              heap.find(s).paint_blue(2);
            }
        }
      int live_before = states.live();
      const state* s = states.make(1);
      heap_type::entry_ref r = heap.find(s);
      EXPECT_EQ(r.is_white(), c.of_state == colour::white);
      EXPECT_EQ(r.is_cyan(), c.of_state == colour::cyan);
      EXPECT_EQ(heap.has_been_visited(s), c.of_state != colour::white);
      EXPECT_EQ(number_of(s), 1);
      if (c.of_state == colour::white)
        {
          // Not the heap's: the caller still owns its copy.
          EXPECT_EQ(states.live(), live_before + 1);
          s->release();
        }
      else
        {
          // The caller's copy was given back for the heap's own.
          EXPECT_EQ(s, held);
          EXPECT_EQ(states.live(), live_before);
        }
    }
    EXPECT_EQ(states.live(), 0);
  }

  const find_case find_cases[] = {
    {"white", colour::white},
    {"cyan", colour::cyan},
    {"blue", colour::blue},
  };

  INSTANTIATE_TEST_SUITE_P(Colours, ExplicitCyanBlueHeapFind,
                           testing::ValuesIn(find_cases),
                           [](const auto& info) { return info.param.what; });

  TEST(ExplicitCyanBlueHeap, HandlesOutliveGrowthOfTheMaps)
  {
    counted_states states;
    {
      heap_type heap;
      heap.insert_cyan(states.make(0), "first");
      heap.insert_cyan(states.make(1), "second");
      const state* s0 = states.make(0);
      heap_type::entry_ref cyan = heap.find(s0);
      const state* s1 = states.make(1);
      heap_type::entry_ref blue = heap.find(s1);
      blue.paint_blue(1);
      // Enough states to make both maps rehash several times.
      for (int n = 2; n < 1000; ++n)
        {
          heap.insert_cyan(states.make(n), "more");
          if (n % 2 == 0)
            {
              const state* s = states.make(n);
              heap.find(s).paint_blue(n);
            }
        }
      EXPECT_EQ(cyan.cyan_entry(), "first");
      EXPECT_EQ(blue.blue_entry(), 1);
      cyan.paint_blue(0);
      EXPECT_EQ(heap.size(), 1000u);
      EXPECT_EQ(states.live(), 1000);
    }
    EXPECT_EQ(states.live(), 0);
  }
}
