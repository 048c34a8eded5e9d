/*
 * Tests the two printers of reachable Kripke states. Each state is written on one line as its name
 * or an S number, its condition in quotes, then its successors, ended by ";". The fixture builds a
 * structure with a repeated successor, names that need escaping and two states with no successor;
 * other cases cover an empty structure, a one-state loop and automata that are not Kripke
 * structures.
 */
#include "kripke/kripkeexplicit.hh"
#include "kripke/kripkeprint.hh"
#include "support/automata.hh"
#include "support/death.hh"
#include "support/formula_reader.hh"
#include "tgba/bdddict.hh"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace vesk;

namespace
{
  // s0 lists s1 twice; two names need escaping; q"t and the last state
  // have no successor.
  struct printed_structure : testing::Test
  {
    // d is declared before k, so it is built first and outlives k, which keeps its address.
    printed_structure() : k(&d)
    {
      k.add_state("s0");
      k.add_condition(test::read("a & !b"), "s0");
      k.add_transition("s0", "s1");
      k.add_transition("s0", "s1");
      k.add_transition("s0", "q\"t");
      k.add_condition(test::read("!a"), "q\"t");
      k.add_transition("s1", "s0");
      // This name holds a backslash and a newline, both of which must be escaped.
      k.add_transition("s1", "b\\s\nl");
    }

    bdd_dict d;
    kripke_explicit k;
  };

  TEST_F(printed_structure, by_name)
  {
    std::ostringstream os;
    print_kripke_reachable(os, &k);
    // States appear in the order they are first reached: s0's successors s1 and q"t come before
    // s1's successor. Quotes and backslashes take a backslash, the newline prints as \n, an
    // unlabelled state prints "1", the repeated s1 prints twice, and no successor leaves ",;".
    EXPECT_EQ(os.str(),
              "\"s0\", \"a & !b\", \"s1\" \"s1\" \"q\\\"t\";\n"
              "\"s1\", \"1\", \"s0\" \"b\\\\s\\nl\";\n"
              "\"q\\\"t\", \"!a\",;\n"
              "\"b\\\\s\\nl\", \"1\",;\n");
  }

  TEST_F(printed_structure, renumbered)
  {
    std::ostringstream os;
    print_kripke_reachable_renumbered(os, &k);
    EXPECT_EQ(os.str(),
              "S1, \"a & !b\", S2 S2 S3;\n"
              "S2, \"1\", S1 S4;\n"
              "S3, \"!a\",;\n"
              "S4, \"1\",;\n");
  }

  TEST(kripke_printers, a_structure_without_state_prints_nothing)
  {
    bdd_dict d;
    kripke_explicit k(&d);
    std::ostringstream os;
    print_kripke_reachable(os, &k);
    print_kripke_reachable_renumbered(os, &k);
    // Neither printer writes anything, not even a newline.
    EXPECT_EQ(os.str(), "");
  }

  TEST(kripke_printers, a_single_state_loop)
  {
    bdd_dict d;
    kripke_explicit k(&d);
    // The destination, created first, is also the source.
    k.add_transition("only", "only");
    std::ostringstream a;
    print_kripke_reachable(a, &k);
    EXPECT_EQ(a.str(), "\"only\", \"1\", \"only\";\n");
    std::ostringstream b;
    print_kripke_reachable_renumbered(b, &k);
    EXPECT_EQ(b.str(), "S1, \"1\", S1;\n");
  }

  TEST(kripke_printers_death, refuse_automata_that_are_not_kripke_structures)
  {
    bdd_dict d;
    test::graph_automaton g(&d, 0, {{0, 0}});
    std::ostringstream os;
    // A graph automaton is refused by an assertion in the printer.
    EXPECT_DEATH(print_kripke_reachable(os, &g),
                 test::failed_assertion("kripkeprint.cc", "automata"));
    EXPECT_DEATH(print_kripke_reachable_renumbered(os, &g),
                 test::failed_assertion("kripkeprint.cc", "automata"));
  }
}
