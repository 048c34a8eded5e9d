/*
 * Checks the random_ltl generator: its starting priorities, drawing leaves, exact sizes, an even
 * split of operand sizes, And and Or built through the multop factory, repeatable draws under one
 * seed, option parsing and its errors, and the assertions on weights that cannot work. occurrences
 * counts the size of a drawn formula, and dump captures the priority table. Tests that count draws
 * seed the random source first, so their counts repeat from run to run.
 */
#include "ltlvisit/randomltl.hh"

#include "ltlast/atomic_prop.hh"
#include "ltlast/binop.hh"
#include "ltlast/constant.hh"
#include "ltlast/formula_holder.hh"
#include "ltlast/multop.hh"
#include "ltlast/unop.hh"
#include "misc/random.hh"
#include "parser/default_environment.hh"
#include "support/death.hh"
#include "support/named_props.hh"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace vesk::ltl;

namespace
{
  using propositions = vesk::test::named_props;

  // Atomic propositions and constants are the only leaves the generator draws.
  bool
  is_leaf(const formula* f)
  {
    return dynamic_cast<const atomic_prop*>(f)
      || dynamic_cast<const constant*>(f);
  }

  // Operator and leaf occurrences, counting shared subformulas once per
  // occurrence.  Only meaningful when And and Or are not drawn: their
  // factory merges equal operands.
  int
  occurrences(const formula* f)
  {
    if (is_leaf(f))
      return 1;
    if (auto u = dynamic_cast<const unop*>(f))
      return 1 + occurrences(u->operand());
    auto b = dynamic_cast<const binop*>(f);
    // A multop or any other node is reported as a failure and counts as 0.
    EXPECT_TRUE(b) << f->debug_text();
    if (!b)
      return 0;
    return 1 + occurrences(b->left_operand()) + occurrences(b->right_operand());
  }

  std::string
  dump(const random_ltl& g)
  {
    std::ostringstream os;
    g.dump_priorities(os);
    return os.str();
  }

  // Turning off And and Or keeps each drawn tree free of merged operands, so occurrences measures
  // its size.
  const char* const no_and_or = "and=0 or=0";
}

TEST(random_ltl, initial_priorities)
{
  propositions p({"a", "b", "c"});
  random_ltl g(&p.set);
  // With three propositions ap starts at 3, and every operator starts at 1.
  EXPECT_EQ(dump(g),
            "ap\t3\nfalse\t1\ntrue\t1\nnot\t1\nF\t1\nG\t1\nX\t1\n"
            "equiv\t1\nimplies\t1\nxor\t1\nR\t1\nU\t1\nW\t1\nM\t1\n"
            "and\t1\nor\t1\n");
}

TEST(random_ltl, no_propositions_draws_constants_only)
{
  propositions p({});
  random_ltl g(&p.set);
  vesk::seed_random(1);
  std::map<const formula*, int> seen;
  for (int i = 0; i < 200; ++i)
    {
      formula_holder f(g.generate(1));
      ++seen[f.get()];
    }
  // With no propositions, size 1 can only be one of the two constants, and both turn up within 200
  // draws.
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_TRUE(seen.count(constant::true_node()));
  EXPECT_TRUE(seen.count(constant::false_node()));
}

TEST(random_ltl, propositions_are_drawn_uniformly)
{
  propositions p({"a", "b", "c"});
  random_ltl g(&p.set);
  std::string opts = "true=0 false=0";
  // parse_options writes into a char buffer and returns nullptr when every token is read.
  ASSERT_EQ(g.parse_options(opts.data()), nullptr);
  vesk::seed_random(2);
  std::map<std::string, int> seen;
  for (int i = 0; i < 3000; ++i)
    {
      formula_holder f(g.generate(1));
      auto ap = dynamic_cast<const atomic_prop*>(f.get());
      ASSERT_TRUE(ap);
      ++seen[ap->prop_name()];
    }
  ASSERT_EQ(seen.size(), 3u);
  for (const auto& [name, count] : seen)
    {
      // With 3000 draws over three names about 1000 each are expected, and the band is 900 to
      // 1100.
      EXPECT_GT(count, 900) << name;
      EXPECT_LT(count, 1100) << name;
    }
}

TEST(random_ltl, small_sizes)
{
  propositions p({"a", "b"});
  random_ltl g(&p.set);
  std::string opts = no_and_or;
  ASSERT_EQ(g.parse_options(opts.data()), nullptr);
  vesk::seed_random(3);
  for (int i = 0; i < 200; ++i)
    {
      // Size 2 leaves room for one unary operator over a leaf and nothing else.
      formula_holder f(g.generate(2));
      auto u = dynamic_cast<const unop*>(f.get());
      ASSERT_TRUE(u) << f->debug_text();
      EXPECT_TRUE(is_leaf(u->operand())) << f->debug_text();
    }
  int binary = 0, nested = 0;
  for (int i = 0; i < 400; ++i)
    {
      // Size 3 is either a binary operator over two leaves or two unary operators over one leaf.
      formula_holder f(g.generate(3));
      if (auto b = dynamic_cast<const binop*>(f.get()))
        {
          ++binary;
          EXPECT_TRUE(is_leaf(b->left_operand())) << f->debug_text();
          EXPECT_TRUE(is_leaf(b->right_operand())) << f->debug_text();
        }
      else
        {
          auto u = dynamic_cast<const unop*>(f.get());
          ASSERT_TRUE(u) << f->debug_text();
          auto inner = dynamic_cast<const unop*>(u->operand());
          ASSERT_TRUE(inner) << f->debug_text();
          EXPECT_TRUE(is_leaf(inner->operand())) << f->debug_text();
          ++nested;
        }
    }
  // Seven binary operators and four unary ones share the weight.
  EXPECT_GT(binary, 200);
  // With the weights split 7 to 4, about 255 binary and 145 nested formulas are expected out of
  // 400.
  EXPECT_GT(nested, 100);
}

TEST(random_ltl, sizes_are_exact)
{
  propositions p({"a", "b", "c"});
  random_ltl g(&p.set);
  std::string opts = no_and_or;
  ASSERT_EQ(g.parse_options(opts.data()), nullptr);
  vesk::seed_random(4);
  for (int n = 1; n <= 40; ++n)
    for (int i = 0; i < 20; ++i)
      {
        formula_holder f(g.generate(n));
        // occurrences must equal the requested size for every size from 1 to 40.
        EXPECT_EQ(occurrences(f.get()), n) << f->debug_text();
      }
}

TEST(random_ltl, left_operand_size_is_uniform)
{
  propositions p({"a", "b"});
  random_ltl g(&p.set);
  // Only X, U and the leaves remain. At size 6, U leaves 5 to split, so its left operand has size
  // 1 to 4.
  std::string opts =
    "not=0 F=0 G=0 equiv=0 implies=0 xor=0 R=0 W=0 M=0 and=0 or=0";
  ASSERT_EQ(g.parse_options(opts.data()), nullptr);
  vesk::seed_random(5);
  std::map<int, int> left_sizes;
  for (int i = 0; i < 4000; ++i)
    {
      formula_holder f(g.generate(6));
      if (auto b = dynamic_cast<const binop*>(f.get()))
        {
          ASSERT_EQ(b->operation(), binop::U);
          ++left_sizes[occurrences(b->left_operand())];
        }
      else
        ASSERT_EQ(dynamic_cast<const unop*>(f.get())->operation(), unop::X);
    }
  // X and U weigh 1 each, so about 2000 of the draws are U, about 500 for each of the four left
  // sizes.
  ASSERT_EQ(left_sizes.size(), 4u);
  for (const auto& [size, count] : left_sizes)
    {
      EXPECT_GE(size, 1);
      EXPECT_LE(size, 4);
      EXPECT_GT(count, 400) << size;
      EXPECT_LT(count, 600) << size;
    }
}

TEST(random_ltl, and_or_use_the_multop_factory)
{
  propositions p({"a", "b", "c", "d"});
  random_ltl g(&p.set);
  // Only X, And, Or and the propositions remain, so size 3 gives And or Or over two leaves, or X X
  // over a leaf.
  std::string opts =
    "not=0 F=0 G=0 equiv=0 implies=0 xor=0 R=0 U=0 W=0 M=0 false=0 true=0";
  ASSERT_EQ(g.parse_options(opts.data()), nullptr);
  vesk::seed_random(6);
  int multops = 0;
  for (int i = 0; i < 100; ++i)
    {
      formula_holder f(g.generate(3));
      if (auto m = dynamic_cast<const multop*>(f.get()))
        {
          ++multops;
          // A multop built here has exactly the two operands it was drawn with, since equal ones
          // merge into the proposition.
          EXPECT_EQ(m->operand_count(), 2u);
        }
      else if (!dynamic_cast<const unop*>(f.get()))  // X X p: X's weight
        {
          // And/Or of a proposition with itself is the proposition.
          EXPECT_TRUE(dynamic_cast<const atomic_prop*>(f.get()))
            << f->debug_text();
        }
    }
  EXPECT_GT(multops, 40);
}

TEST(random_ltl, seeded_draws_repeat)
{
  propositions p({"a", "b", "c"});
  random_ltl g(&p.set);
  // These references are kept so the first formulas stay alive; the pointer comparison relies on
  // equal formulas being one node.
  std::vector<formula*> first;
  vesk::seed_random(99);
  for (int i = 0; i < 10; ++i)
    first.push_back(g.generate(15));
  vesk::seed_random(99);
  for (int i = 0; i < 10; ++i)
    {
      formula_holder f(g.generate(15));
      EXPECT_EQ(f.get(), first[i]);
    }
  for (formula* f : first)
    f->release();
}

TEST(random_ltl, parse_options)
{
  struct
  {
    const char* text;
    // Offset into the text of the pointer returned on error.
    int error_at;  // -1: success
  } cases[] = {
    {"and=0 or=0 xor=2", -1},
    {"AND=2, Or:3;NOT 4\tequiv=0.5", -1},
    {"", -1},
    {" ,;", -1},
    {"U", 0},
    {"and=1 U", 6},
    {"U=abc", 2},
    {"U=2x", 2},
    {"foo=1", 0},
    {"u=1", 0},
    {"f=1", 0},
    // Weights are finite and non-negative.
    {"X=-1", 2},
    {"X=nan", 2},
    {"X=inf", 2},
  };
  propositions p({"a"});
  for (const auto& c : cases)
    {
      random_ltl g(&p.set);
      std::string text = c.text;
      // The error points into the copy held by text, so it is compared against text.data() plus
      // the offset.
      const char* err = g.parse_options(text.data());
      if (c.error_at < 0)
        EXPECT_EQ(err, nullptr) << c.text;
      else
        EXPECT_EQ(err, text.data() + c.error_at) << c.text;
    }
}

TEST(random_ltl, parse_options_changes_priorities)
{
  propositions p({"a", "b"});
  random_ltl g(&p.set);
  // Separators can be mixed in one text, and U takes a fractional weight.
  std::string text = "and=0 or=0 xor=2 U:0.5;ap 7";
  ASSERT_EQ(g.parse_options(text.data()), nullptr);
  EXPECT_EQ(dump(g),
            "ap\t7\nfalse\t1\ntrue\t1\nnot\t1\nF\t1\nG\t1\nX\t1\n"
            "equiv\t1\nimplies\t1\nxor\t2\nR\t1\nU\t0.5\nW\t1\nM\t1\n"
            "and\t0\nor\t0\n");
}

TEST(random_ltl, a_failed_option_text_keeps_the_totals_in_step)
{
  // Everything but X and U is set to zero before the bad token: the draws
  // that follow must weigh X and U alike.
  propositions p({"a"});
  random_ltl g(&p.set);
  std::string text = "not=0 F=0 G=0 equiv=0 implies=0 xor=0 R=0 W=0 M=0 "
    "and=0 or=0 bad=1";
  // The returned pointer is at the bad token, and the zeros before it still apply.
  EXPECT_EQ(std::string(g.parse_options(text.data())), "bad");
  vesk::seed_random(8);
  int x = 0, u = 0;
  for (int i = 0; i < 2000; ++i)
    {
      formula_holder f(g.generate(3));
      if (dynamic_cast<const unop*>(f.get()))
        ++x;
      else
        ++u;
    }
  // At size 3 only X X leaf and leaf U leaf remain, with equal weights, so each should take about
  // 1000 of the 2000 draws.
  EXPECT_GT(x, 900);
  EXPECT_GT(u, 900);
}

TEST(random_ltl, ap_priority_needs_propositions)
{
  propositions none({});
  random_ltl g(&none.set);
  std::string text = "ap=1";
  // Without propositions a positive ap weight is refused at its value, offset 3, while ap=0 is
  // accepted.
  EXPECT_EQ(g.parse_options(text.data()), text.data() + 3);
  std::string zero = "ap=0";
  EXPECT_EQ(g.parse_options(zero.data()), nullptr);
  vesk::seed_random(9);
  for (int i = 0; i < 50; ++i)
    {
      formula_holder f(g.generate(1));
      EXPECT_TRUE(dynamic_cast<const constant*>(f.get()));
    }
}

TEST(random_ltl_death, size_must_be_positive)
{
  propositions p({"a"});
  random_ltl g(&p.set);
  // A size of 0 stops on the n > 0 assertion.
  EXPECT_DEATH(g.generate(0),
               vesk::test::failed_assertion("randomltl.cc", "n > 0"));
}

TEST(random_ltl_death, leaves_need_some_weight)
{
  propositions p({});
  random_ltl g(&p.set);
  // With no propositions and both constants at 0, no leaf can be drawn, and update_sums asserts.
  std::string text = "true=0 false=0";
  EXPECT_DEATH(g.parse_options(text.data()),
               vesk::test::failed_assertion_in("randomltl.cc",
                                               "random_ltl::update_sums"));
}

TEST(random_ltl_death, unary_operators_need_some_weight)
{
  propositions p({"a"});
  random_ltl g(&p.set);
  // Setting all four unary operators to zero trips the update_sums assertion as well.
  std::string text = "not=0 F=0 G=0 X=0";
  EXPECT_DEATH(g.parse_options(text.data()),
               vesk::test::failed_assertion_in("randomltl.cc",
                                               "random_ltl::update_sums"));
}
