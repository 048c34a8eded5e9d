/*
 * Checks the text written by write_automaton_text. It begins with an "acc =" line naming the
 * acceptance conditions, then gives one line per transition. Each such line lists the quoted
 * source, destination and condition, then the names of the conditions the transition carries, and
 * ends with ";".
 */
#include "tgbaalgos/save.hh"

#include "support/automata.hh"
#include "support/emptiness.hh"
#include "tgba/bdddict.hh"
#include "tgba/tgbaexplicit.hh"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace vesk;

namespace
{
  std::string
  listing(const tgba* g)
  {
    std::ostringstream os;
    write_automaton_text(os, g);
    return os.str();
  }
}

// Quotes, backslashes and line ends in state texts and conditions are
// escaped; a condition named by a quoted proposition loses its own
// quotes; names come in the order bdd_satone yields the conditions.
TEST(write_automaton_text, escapes_and_acceptance_names)
{
  bdd_dict dict;
  int owner;
  bdd a = test::prop_var(dict, "a", &owner);
  bdd q = test::prop_var(dict, "x\"y", &owner);
  bdd f = test::acc_var(dict, "f", &owner);
  bdd xy = test::acc_var(dict, "x y", &owner);
  // minterms[0] is the minterm written as "f" below, and all carries both names.
  test::acceptance_set acc({f, xy});
  {
    tgba_explicit_string aut(&dict);
    aut.adopt_acceptance_conditions(acc.all);
    explicit_transition& t1 = aut.append_transition("a\\b", "b\"c\nd");
    aut.conjoin_condition(t1, a);
    t1.acceptance_conditions = acc.minterms[0];
    explicit_transition& t2 = aut.append_transition("b\"c\nd", "a\\b");
    aut.conjoin_condition(t2, (!a) | q);
    t2.acceptance_conditions = acc.all;
    // A transition with no condition set prints "1", and with no acceptance leaves nothing after
    // the last comma.
    aut.append_transition("b\"c\nd", "b\"c\nd");
    EXPECT_EQ(listing(&aut),
              "acc = \"x y\" \"f\";\n"
              "\"a\\\\b\", \"b\\\"c\\nd\", \"a\", \"f\";\n"
              "\"b\\\"c\\nd\", \"a\\\\b\", \"\\\"x\\\"y\\\" | !a\", "
              "\"x y\" \"f\";\n"
              "\"b\\\"c\\nd\", \"b\\\"c\\nd\", \"1\",;\n");
  }
  dict.release_all_vars_of(&owner);
}

TEST(write_automaton_text, no_acceptance_condition)
{
  bdd_dict dict;
  tgba_explicit_number aut(&dict);
  aut.append_transition(1, 2);
  aut.append_transition(2, 1);
  // Numbered states are still quoted, and with no condition declared the header is just "acc =;".
  EXPECT_EQ(listing(&aut), "acc =;\n\"1\", \"2\", \"1\",;\n"
                           "\"2\", \"1\", \"1\",;\n");
}
