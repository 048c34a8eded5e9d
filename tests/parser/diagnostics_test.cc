/*
 * Checks the text that print_parse_diagnostics writes: for each diagnostic it echoes the input
 * after ">>> ", puts carets under the span, then prints the message and a blank line. It returns
 * whether it printed anything.
 */
#include "parser/diagnostics.hh"
#include "parser/parse.hh"

#include <gtest/gtest.h>

#include <sstream>

using namespace vesk::ltl;

TEST(print_parse_diagnostics, carets_stand_under_the_span)
{
  parse_diagnostic_list list;
  formula* f = parse_formula_text("a b c", list);
  f->release();
  std::ostringstream os;
  // The span [3,4) starts at column 3, so its caret follows the four-character prefix plus two
  // blanks; the later span [3,6) gets three carets.
  EXPECT_TRUE(print_parse_diagnostics(os, "a b c", list));
  EXPECT_EQ(os.str(),
            ">>> a b c\n"
            "      ^\n"
            "syntax error, unexpected atomic proposition\n"
            "\n"
            ">>> a b c\n"
            "      ^^^\n"
            "ignoring trailing garbage\n"
            "\n");
}

TEST(print_parse_diagnostics, an_empty_span_gets_one_caret)
{
  parse_diagnostic_list list;
  EXPECT_EQ(parse_formula_text("", list), nullptr);
  std::ostringstream os;
  // An empty span such as [1,1) still shows one caret at its column.
  EXPECT_TRUE(print_parse_diagnostics(os, "", list));
  EXPECT_EQ(os.str(), ">>> \n    ^\nempty input\n\n");
}

TEST(print_parse_diagnostics, nothing_to_print)
{
  parse_diagnostic_list list;
  std::ostringstream os;
  EXPECT_FALSE(print_parse_diagnostics(os, "a", list));
  EXPECT_EQ(os.str(), "");
}
