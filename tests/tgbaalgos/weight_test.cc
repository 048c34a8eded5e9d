/*
 * Tests weight, which keeps a count per acceptance condition. Every weight is built from the same
 * c.acc.neg. add and remove change the count of each condition present in a disjunction of
 * minterms. operator<< prints (variable number,count) pairs and prints nothing when no condition
 * is counted. difference and the death tests fix what the counts must satisfy.
 */
#include "tgbaalgos/weight.hh"

#include "support/automata.hh"
#include "support/death.hh"
#include "support/emptiness.hh"
#include "tgba/bdddict.hh"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace vesk;

namespace
{
  // Three acceptance conditions p, q and r.
  struct conditions
  {
    bdd_dict dict;
    // Its address is the owner key, so the destructor releases exactly the three variables claimed
    // here.
    int owner;
    // Declared after dict and owner, because the initializers use both.
    std::vector<bdd> vars{test::acc_var(dict, "p", &owner),
                          test::acc_var(dict, "q", &owner),
                          test::acc_var(dict, "r", &owner)};
    test::acceptance_set acc{vars};

    ~conditions() { dict.release_all_vars_of(&owner); }

    int number(int i) const { return bdd_var(vars[i]); }
    const bdd& minterm(int i) const { return acc.minterms[i]; }
  };

  std::string
  text(const weight& w)
  {
    std::ostringstream os;
    os << w;
    return os.str();
  }

  std::string
  entry(int var, int count)
  {
    std::ostringstream os;
    os << '(' << var << ',' << count << ')';
    return os.str();
  }
}

TEST(weight, add_and_remove_count_each_condition)
{
  conditions c;
  weight w(c.acc.neg);
  EXPECT_EQ(text(w), "");
  // A disjunction of two minterms raises each of the two conditions by one.
  w.add(c.minterm(0) | c.minterm(2));
  EXPECT_EQ(text(w), entry(c.number(0), 1) + entry(c.number(2), 1));
  w.add(c.minterm(0) | c.minterm(2)).add(c.minterm(0));
  EXPECT_EQ(text(w), entry(c.number(0), 3) + entry(c.number(2), 2));
  // Adding or removing bddfalse touches no condition and leaves the counts unchanged.
  w.add(bddfalse).remove(bddfalse);
  w.remove(c.minterm(0) | c.minterm(2));
  EXPECT_EQ(text(w), entry(c.number(0), 2) + entry(c.number(2), 1));
  w.remove(c.minterm(2)).remove(c.minterm(0)).remove(c.minterm(0));
  // A count that falls to zero is dropped from the printed text.
  EXPECT_EQ(text(w), "");
}

// difference returns, as a disjunction of minterms, the conditions whose count in big exceeds
// their count in small. For example, with big {0,1,1,2} and small {0,1}, the counts are p 1, q 2,
// r 1 against p 1, q 1, which leaves q and r.
TEST(weight, difference)
{
  conditions c;
  struct diff_case
  {
    std::vector<int> big;
    std::vector<int> small;
    std::vector<int> expected;
  };
  // Each list names the conditions added, one at a time.
  for (const diff_case& d: {diff_case{{0, 0, 2}, {0, 2}, {0}},
                            diff_case{{}, {}, {}},
                            diff_case{{1, 2}, {1, 2}, {}},
                            diff_case{{1}, {}, {1}},
                            diff_case{{0, 1, 2}, {1}, {0, 2}},
                            diff_case{{0, 1, 1, 2}, {0, 1}, {1, 2}}})
    {
      weight big(c.acc.neg);
      weight small(c.acc.neg);
      bdd expected = bddfalse;
      for (int i: d.big)
        big.add(c.minterm(i));
      for (int i: d.small)
        small.add(c.minterm(i));
      for (int i: d.expected)
        expected |= c.minterm(i);
      EXPECT_EQ(big.difference(small), expected) << text(big) << text(small);
    }
}

TEST(weight_death, invariants)
{
  conditions c;
  weight empty(c.acc.neg);
  weight one(c.acc.neg);
  one.add(c.minterm(1));
  weight other(c.acc.neg);
  other.add(c.minterm(0));
  // Removing a condition that was never added fails. difference requires every condition of its
  // argument to be present with a count no larger.
  EXPECT_DEATH(weight(c.acc.neg).remove(c.minterm(0)),
               test::failed_assertion("weight.cc",
                                      "it != pm->end() && it->second > 0"));
  EXPECT_DEATH(empty.difference(one),
               test::failed_assertion("weight.cc", "itw2 == w.m.end()"));
  EXPECT_DEATH(one.difference(other),
               test::failed_assertion("weight.cc",
                                      "itw1->first <= itw2->first"));
  weight two(c.acc.neg);
  two.add(c.minterm(1)).add(c.minterm(1));
  EXPECT_DEATH(one.difference(two),
               test::failed_assertion("weight.cc",
                                      "itw1->second >= itw2->second"));
}
