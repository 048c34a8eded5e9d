/*
 * Checks the table of emptiness-check algorithms and the builder that turns a text such as
 * "SE05(bsh=16)" into checks. The table test pins each row's name and acceptance-set bounds by
 * index, so a reordered table fails it. parse returns a builder or null, and writes through its
 * second argument either null on success or a pointer to where parsing stopped in the text. The
 * last test reuses one builder for two checks on a one-state automaton, then expects no state copy
 * to remain live.
 */
#include "tgbaalgos/emptiness.hh"

#include "support/automata.hh"
#include "tgba/bdddict.hh"
#include "tgbaalgos/ndfs_fixtures.hh"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace vesk;

TEST(emptiness_check_registry, rows)
{
  struct row
  {
    std::string name;
    unsigned min;
    unsigned max;
  };
  // Rows in table order; 4294967295 is the largest 32-bit unsigned value.
  std::vector<row> expected{{"Cou99", 0, 4294967295U},
                            {"CVWY90", 0, 1},
                            {"GV04", 0, 1},
                            {"SE05", 0, 1},
                            {"Tau03", 1, 4294967295U},
                            {"Tau03_opt", 0, 4294967295U}};
  // A size mismatch stops the test here, before the loop can index past the shorter table.
  ASSERT_EQ(std::size(emptiness_check_registry), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    {
      EXPECT_EQ(emptiness_check_registry[i].name, expected[i].name);
      EXPECT_EQ(emptiness_check_registry[i].min_acceptance_sets,
                expected[i].min);
      EXPECT_EQ(emptiness_check_registry[i].max_acceptance_sets,
                expected[i].max);
    }
}

namespace
{
  std::string
  options_text(const option_values& o)
  {
    std::ostringstream os;
    option_values::print(os, o);
    return os.str();
  }
}

TEST(emptiness_check_builder, parse)
{
  struct parse_case
  {
    const char* text;
    // The row chosen, or null when parse fails.
    const char* row;
    // The options listed, or the error's offset in the text.
    const char* options;
    std::ptrdiff_t error;
  };
  // Offsets count from the start of the text. "Tau03(weights=, x)" fails at 6, the length of
  // "Tau03(", and "Tau03(a, weights=)" fails at 9, just past "a, ", so the error points at the
  // option that lacks a value. " \t " fails at 3, after the blanks.
  std::vector<parse_case> cases{
    {"Cou99", "Cou99", "", 0},
    {" \t\nCou99 \n", "Cou99", "", 0},
    {"cou99", nullptr, nullptr, 0},
    {"  cou99", nullptr, nullptr, 2},
    {"GV04 ()", "GV04", "", 0},
    {"Tau03_opt(condstack", nullptr, nullptr, 10},
    {"Tau03(weights=, x)", nullptr, nullptr, 6},
    {"Tau03(a, weights=)", nullptr, nullptr, 9},
    {"SE05(bsh=4K) and more", "SE05", "\"bsh\" = 4096\n", 0},
    {"Cou99(shy, !poprem)", "Cou99", "\"poprem\" = 0\n\"shy\" = 1\n", 0},
    {"", nullptr, nullptr, 0},
    {" \t ", nullptr, nullptr, 3},
    {"(shy)", nullptr, nullptr, 0},
    // The options are read before the name.
    {"Nope(x=)", nullptr, nullptr, 5},
    {"Tau03_opt", "Tau03_opt", "", 0},
    {"Tau03", "Tau03", "", 0},
  };
  for (const parse_case& c: cases)
    {
      // Starting error at the text means a successful parse must overwrite it with null to pass
      // the check below.
      const char* error = c.text;
      std::unique_ptr<emptiness_check_builder> b(
        emptiness_check_builder::parse(c.text, &error));
      if (c.row)
        {
          ASSERT_NE(b, nullptr) << c.text;
          EXPECT_EQ(error, nullptr) << c.text;
          EXPECT_EQ(std::string(b->name()), c.row) << c.text;
          EXPECT_EQ(options_text(b->options()), c.options) << c.text;
        }
      else
        {
          EXPECT_EQ(b, nullptr) << c.text;
          // Subtracting the pointers gives the offset in characters.
          EXPECT_EQ(error - c.text, c.error) << c.text;
        }
    }
}

// The builder gives each check a copy of its options and the row's
// bounds.
TEST(emptiness_check_builder, makes_checks)
{
  test::emptiness_vars v;
  test::graph_automaton g(&v.dict, 0, {{0, 0, v.a, v.mf}}, v.mf, !v.f);
  const char* error;
  std::unique_ptr<emptiness_check_builder> b(
    emptiness_check_builder::parse("SE05(bsh=16)", &error));
  ASSERT_NE(b, nullptr);
  // These are the SE05 row's bounds from the table.
  EXPECT_EQ(b->min_acceptance_sets(), 0u);
  EXPECT_EQ(b->max_acceptance_sets(), 1u);
  for (int i = 0; i < 2; ++i)
    {
      std::unique_ptr<emptiness_check> c(b->make_check(&g));
      EXPECT_FALSE(c->is_reliable());
      EXPECT_EQ(c->options().value_of("bsh"), 16);
      std::unique_ptr<emptiness_check_result> r(c->check());
      EXPECT_NE(r, nullptr);
    }
  // Both checks and their results are gone, so the automaton must hold no state copy.
  EXPECT_EQ(g.live(), 0);
}
