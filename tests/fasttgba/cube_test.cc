/*
 * Tests the proposition dictionary and the cubes built over it. The dictionary hands out ids in
 * registration order and holds a reference on each proposition. Cubes are checked for their text,
 * conjunction and satisfiability, for meeting cubes made before the table grew, and for
 * compatible() agreeing with satisfiability of the conjunction on random cubes. Cubes take their
 * size from the aps table of the fast_tables helper, and death tests match the assertion each
 * out-of-range index triggers.
 */
#include "fasttgba/ap_dict.hh"
#include "fasttgba/cube.hh"
#include "ltlast/atomic_prop.hh"
#include "support/death.hh"
#include "support/fast_automata.hh"
#include "support/formulas.hh"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace vesk;
using test::fast_literal;
using test::fast_tables;

TEST(ap_dict, ids_follow_registration_and_references_are_held)
{
  ltl::formula* a = test::prop("a");
  ltl::formula* b = test::prop("b");
  auto ap = [](ltl::formula* f) {
    return dynamic_cast<const ltl::atomic_prop*>(f);
  };
  // The count is taken before the dictionary exists so the check after its scope shows that the
  // extra reference taken on registration is given back.
  std::uint32_t before = test::refs(a);
  {
    ap_dict d;
    EXPECT_TRUE(d.empty());
    // b is registered first and gets 0, a gets 1, and asking for b again returns its id without
    // adding an entry, so the size stays 2.
    EXPECT_EQ(d.proposition_id(ap(b)), 0);
    EXPECT_EQ(d.proposition_id(ap(a)), 1);
    EXPECT_EQ(d.proposition_id(ap(b)), 0);
    EXPECT_EQ(d.size(), 2u);
    EXPECT_EQ(d.proposition_of(1), ap(a));
    EXPECT_EQ(test::refs(a), before + 1);
    // Only ids 0 and 1 exist, so 2 must fail the assertion.
    EXPECT_DEATH(d.proposition_of(2),
                 test::failed_assertion("ap_dict.cc", "false"));
  }
  EXPECT_EQ(test::refs(a), before);
  // Gives back the references that test::prop handed out.
  a->release();
  b->release();
}

TEST(cube, texts)
{
  struct text_case
  {
    int props;
    std::vector<fast_literal> lits;
    std::string text;
  };
  // The expected texts show a literal on any but the last proposition followed by a space, and a
  // cube with no literal written as 1, whatever the number of propositions.
  const std::vector<text_case> cases = {
    {0, {}, "1"},
    {2, {}, "1"},
    {2, {{0, false}, {1, true}}, "! p0 p1"},
    {2, {{0, true}}, "p0 "},
    {3, {{0, true}}, "p0 "},
    {3, {{1, false}}, "! p1 "},
    {3, {{2, true}}, "p2"},
    {3, {{0, true}, {1, true}, {2, false}}, "p0 p1 ! p2"},
  };
  for (const text_case& c : cases)
    {
      fast_tables t(c.props);
      EXPECT_EQ(t.make_cube(c.lits).to_text(), c.text) << c.text;
    }
}

TEST(cube, conjunction_and_satisfiability)
{
  fast_tables t(2);
  cube a = t.make_cube({{0, true}});
  cube not_a = t.make_cube({{0, false}});
  cube b = t.make_cube({{1, true}});
  // A literal and its negation make the conjunction unsatisfiable.
  EXPECT_FALSE((a & not_a).is_satisfiable());
  EXPECT_TRUE((a & b) == t.make_cube({{0, true}, {1, true}}));
  EXPECT_FALSE(a == b);
  EXPECT_EQ((a & b).literal_count(), 2u);
  cube c = a;
  // assign_false turns the positive literal on 0 negative, and forget_var then drops it, leaving
  // the unconstrained cube.
  c.assign_false(0);
  EXPECT_TRUE(c == not_a);
  c.forget_var(0);
  EXPECT_TRUE(c == cube(t.aps));
  // With two propositions only indexes 0 and 1 are valid.
  EXPECT_DEATH(c.assign_true(2),
               test::failed_assertion("cube.cc", "index < size()"));
  EXPECT_DEATH(c.assign_false(7),
               test::failed_assertion("cube.cc", "index < size()"));
  EXPECT_DEATH(c.forget_var(2),
               test::failed_assertion("cube.cc", "index < size()"));
}

TEST(cube, cubes_of_an_older_size_meet_newer_ones)
{
  fast_tables t(1);
  cube old_a = t.make_cube({{0, true}});
  cube old_free(t.aps);
  EXPECT_EQ(old_a.to_text(), "p0");
  // The table grows to two propositions while old_a and old_free keep the size they were built
  // with.
  t.add_prop("p1");
  cube b = t.make_cube({{1, false}});
  cube both = old_a & b;
  EXPECT_EQ(both.size(), 2u);
  EXPECT_EQ(both.to_text(), "p0 ! p1");
  EXPECT_EQ((b & old_a).to_text(), "p0 ! p1");
  // Texts follow the table as it is now.
  EXPECT_EQ(old_a.to_text(), "p0 ");
  // The missing position of the old free cube counts as free, so it equals a free cube of the new
  // size.
  EXPECT_TRUE(old_free == cube(t.aps));
  EXPECT_TRUE(old_a == t.make_cube({{0, true}}));
  EXPECT_FALSE((old_a & t.make_cube({{0, false}})).is_satisfiable());
  // Assigning the proposition added after old_a was made succeeds here and its literal shows in
  // the text.
  old_a.assign_true(1);
  EXPECT_EQ(old_a.to_text(), "p0 p1");
}

TEST(cube, compatibility_is_satisfiability_of_the_conjunction)
{
  std::mt19937 gen(9);
  fast_tables t;
  std::vector<cube> prototypes;
  // Prototype k is made while the table holds k propositions, giving free cubes of every size from
  // 0 to 40.
  for (int k = 0; k <= 40; ++k)
    {
      prototypes.emplace_back(t.aps);
      t.add_prop(test::numbered("q", k));
    }
  auto random_cube = [&] {
    std::size_t k = gen() % prototypes.size();
    cube c = prototypes[k];
    // Only indexes below the prototype's size are touched: each is set true or false with a chance
    // of 1/4 each, or left free with 1/2.
    for (std::size_t i = 0; i < k; ++i)
      switch (gen() % 4)
        {
        case 0:
          c.assign_true(i);
          break;
        case 1:
          c.assign_false(i);
          break;
        default:
          break;
        }
    return c;
  };
  int compatible = 0;
  for (int round = 0; round < 3000; ++round)
    {
      cube a = random_cube();
      cube b = random_cube();
      bool expected = (a & b).is_satisfiable();
      EXPECT_EQ(a.compatible(b), expected);
      EXPECT_EQ(b.compatible(a), expected);
      compatible += expected;
    }
  // These bounds make sure the random mix produces both compatible and incompatible pairs, so the
  // equality checks above test both outcomes.
  EXPECT_GT(compatible, 100);
  EXPECT_LT(compatible, 2900);
}
