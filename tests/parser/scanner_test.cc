/*
 * Drives the scanner directly. set_scanner_input starts a new text, and each call to
 * scan_next_token returns one token kind and fills in its value and span. Atomic propositions and
 * timed operators carry a heap string in the value, which the caller must delete. The tests cover
 * token kinds, spans, how the end of formula repeats, how state is reset between inputs, texts
 * longer than the scanner's buffers, and the exit taken when memory runs out.
 */
#include "parser/scanner.hh"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace vesk::ltl;
using token = ltlyy::parser::token;

namespace
{
  // One token as "display name" or "display name value"; a character
  // token as the character between apostrophes.
  std::string
  describe(int kind, ltlyy::parser::semantic_type& value)
  {
    // Kinds from 1 to 255 are single characters that the scanner returns as themselves.
    if (kind > 0 && kind < 256)
      return std::string("'") + static_cast<char>(kind) + "'";
    ltlyy::parser::by_kind k(static_cast<ltlyy::parser::token_kind_type>(kind));
    std::string text = ltlyy::parser::symbol_name(k.kind());
    // This relies on the timed operator kinds lying in one contiguous range from OP_TU_LEQ to
    // OP_TSF_GT; reordering the tokens would break it.
    bool has_value = kind == token::ATOMIC_PROP
      || (kind >= token::OP_TU_LEQ && kind <= token::OP_TSF_GT);
    if (has_value)
      {
        // describe takes ownership of the string and deletes it, so each token is described only
        // once.
        text += " " + *value.str;
        delete value.str;
      }
    return text;
  }

  struct scanned
  {
    std::vector<std::string> tokens;
    std::vector<std::pair<unsigned, unsigned>> spans;
  };

  // Scans text to its end (the end-of-formula token included).
  scanned
  scan(const char* text)
  {
    // Starting a new input also resets the scanner, so each scan reads only its own text.
    set_scanner_input(text);
    text_span span;
    scanned result;
    for (;;)
      {
        ltlyy::parser::semantic_type value;
        int kind = scan_next_token(&value, &span);
        result.tokens.push_back(describe(kind, value));
        result.spans.emplace_back(span.begin.column, span.end.column);
        EXPECT_EQ(span.begin.line, 1u);
        EXPECT_EQ(span.end.line, 1u);
        // The cap of about a hundred tokens ends the loop if the end token never comes.
        if (kind == token::END_OF_INPUT || result.tokens.size() > 100)
          return result;
      }
  }

  using tokens = std::vector<std::string>;
}

// Many cases come in pairs where one spelling scans differently from a close neighbour. For
// example, "a=1" has a suffix but "a = 1" has '=' and a constant; "Vb" splits but "Wb" stays one
// proposition; "p[12]" is one proposition but "P[12]" is not. Context matters too: X1 and F1 are
// propositions at the start, yet after a proposition, F1 and X0a split into operators and
// constants.
TEST(scanner, token_kinds)
{
  struct
  {
    const char* text;
    tokens expected;
  } cases[] = {
    {"", {"end of formula"}},
    {" \t\n ", {"end of formula"}},
    {"a=1", {"atomic proposition a", "positive suffix", "end of formula"}},
    {"a=0", {"atomic proposition a", "negative suffix", "end of formula"}},
    {"a = 1", {"atomic proposition a", "'='", "constant true",
               "end of formula"}},
    {"\"a b\"", {"atomic proposition a b", "end of formula"}},
    {"\"\"", {"atomic proposition ", "end of formula"}},
    {"\"a", {"'\"'", "atomic proposition a", "end of formula"}},
    {"U[<=5]", {"OP_TU_LEQ <=5", "end of formula"}},
    {"U[x1<10]", {"OP_TU_LT x1<10", "end of formula"}},
    {"U[X<=5]", {"until operator", "'['", "next operator", "'<'", "'='",
                 "'5'", "']'", "end of formula"}},
    {"SU[x>=2]", {"OP_TSU_GEQ x>=2", "end of formula"}},
    {"SU", {"atomic proposition SU", "end of formula"}},
    {"XFGa", {"next operator", "sometimes operator", "always operator",
              "atomic proposition a", "end of formula"}},
    {"X1", {"atomic proposition X1", "end of formula"}},
    {"a Vb", {"atomic proposition a", "release operator",
              "atomic proposition b", "end of formula"}},
    {"a Wb", {"atomic proposition a", "atomic proposition Wb",
              "end of formula"}},
    {"(a)Ub", {"opening parenthesis", "atomic proposition a",
               "closing parenthesis", "until operator",
               "atomic proposition b", "end of formula"}},
    {"Ub", {"atomic proposition Ub", "end of formula"}},
    {"p[12]", {"atomic proposition p[12]", "end of formula"}},
    {"P[12]", {"atomic proposition P", "'['", "constant true", "'2'", "']'",
               "end of formula"}},
    {"xor xorb", {"xor operator", "atomic proposition xorb",
                  "end of formula"}},
    {"true trueish tRuE", {"constant true", "atomic proposition trueish",
                           "constant true", "end of formula"}},
    {"FALSEx", {"constant false", "atomic proposition x", "end of formula"}},
    {"falsex", {"atomic proposition falsex", "end of formula"}},
    {"M Ma W", {"strong release operator", "atomic proposition Ma",
                "weak until operator", "end of formula"}},
    {"F1", {"atomic proposition F1", "end of formula"}},
    {"X0a", {"atomic proposition X0a", "end of formula"}},
    {"F1 X0a", {"atomic proposition F1", "next operator", "constant false",
                "atomic proposition a", "end of formula"}},
    {"a F1", {"atomic proposition a", "sometimes operator", "constant true",
              "end of formula"}},
    {"a aF", {"atomic proposition a", "atomic proposition a",
              "sometimes operator", "end of formula"}},
    {"a abF", {"atomic proposition a", "atomic proposition abF",
               "end of formula"}},
    {"()a", {"next operator", "atomic proposition a", "end of formula"}},
    {"<>[a]", {"sometimes operator", "'['", "atomic proposition a", "']'",
               "end of formula"}},
    {"<+>", {"'<'", "or operator", "'>'", "end of formula"}},
    {"12", {"constant true", "'2'", "end of formula"}},
    {"GFp", {"always operator", "sometimes operator", "atomic proposition p",
             "end of formula"}},
    {"_x.y_1", {"atomic proposition _x.y_1", "end of formula"}},
    // Every spelling of every operator.
    {"|| | + \\/", {"or operator", "or operator", "or operator",
                    "or operator", "end of formula"}},
    {"&& & /\\", {"and operator", "and operator", "and operator",
                  "end of formula"}},
    {"=> -> -->", {"implication operator", "implication operator",
                   "implication operator", "end of formula"}},
    {"<=> <-> <-->", {"equivalent operator", "equivalent operator",
                      "equivalent operator", "end of formula"}},
    {"F <> G [] X () ! ~ ^", {"sometimes operator", "sometimes operator",
                              "always operator", "always operator",
                              "next operator", "next operator",
                              "not operator", "not operator",
                              "xor operator", "end of formula"}},
    {"U R V W M", {"until operator", "release operator", "release operator",
                   "weak until operator", "strong release operator",
                   "end of formula"}},
    {"0 1 false TRUE", {"constant false", "constant true", "constant false",
                        "constant true", "end of formula"}},
    {"# \x80", {"'#'", std::string("'\x80'"), "end of formula"}},
  };
  // The text is quoted in the failure message so that blanks and control characters stay visible.
  for (const auto& c : cases)
    EXPECT_EQ(scan(c.text).tokens, c.expected) << '"' << c.text << '"';
}

// Eight timed operators times four comparisons give 32 cases. Each token's value is the text
// inside the brackets, with the clock name when one is written.
TEST(scanner, timed_operator_tokens)
{
  struct
  {
    const char* text;
    const char* expected;
  } cases[] = {
    {"U[x<=1]", "OP_TU_LEQ x<=1"},     {"U[>=2]", "OP_TU_GEQ >=2"},
    {"U[c<3]", "OP_TU_LT c<3"},        {"U[>4]", "OP_TU_GT >4"},
    {"R[x<=1]", "OP_TR_LEQ x<=1"},     {"R[y>=2]", "OP_TR_GEQ y>=2"},
    {"R[<3]", "OP_TR_LT <3"},          {"R[z9>4]", "OP_TR_GT z9>4"},
    {"SU[<=10]", "OP_TSU_LEQ <=10"},   {"SU[a>=0]", "OP_TSU_GEQ a>=0"},
    {"SU[ab<3]", "OP_TSU_LT ab<3"},    {"SU[>4]", "OP_TSU_GT >4"},
    {"SR[<=1]", "OP_TSR_LEQ <=1"},     {"SR[>=2]", "OP_TSR_GEQ >=2"},
    {"SR[q<3]", "OP_TSR_LT q<3"},      {"SR[>44]", "OP_TSR_GT >44"},
    {"<>[<=1]", "OP_TF_LEQ <=1"},      {"<>[x>=2]", "OP_TF_GEQ x>=2"},
    {"<>[<3]", "OP_TF_LT <3"},         {"<>[x>4]", "OP_TF_GT x>4"},
    {"[][x<=1]", "OP_TG_LEQ x<=1"},    {"[][>=2]", "OP_TG_GEQ >=2"},
    {"[][k<3]", "OP_TG_LT k<3"},       {"[][>4]", "OP_TG_GT >4"},
    {"<+>[<=1]", "OP_TSF_LEQ <=1"},    {"<+>[y>=2]", "OP_TSF_GEQ y>=2"},
    {"<+>[<3]", "OP_TSF_LT <3"},       {"<+>[>3]", "OP_TSF_GT >3"},
    {"[+][t<=1]", "OP_TSG_LEQ t<=1"},  {"[+][>=2]", "OP_TSG_GEQ >=2"},
    {"[+][<3]", "OP_TSG_LT <3"},       {"[+][u1>4]", "OP_TSG_GT u1>4"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(scan(c.text).tokens, (tokens{c.expected, "end of formula"}))
      << c.text;
}

TEST(scanner, spans)
{
  using spans = std::vector<std::pair<unsigned, unsigned>>;
  // The end of formula gets an empty span just after the last character.
  EXPECT_EQ(scan("a & b").spans, (spans{{1, 2}, {3, 4}, {5, 6}, {6, 6}}));
  EXPECT_EQ(scan("").spans, (spans{{1, 1}}));
  // Blanks move the column without producing tokens, so the end token lands at column 4.
  EXPECT_EQ(scan("   ").spans, (spans{{4, 4}}));
  // A newline is one column; the line stays 1.
  EXPECT_EQ(scan("a\n&\n\"b c\"").spans,
            (spans{{1, 2}, {3, 4}, {5, 10}, {10, 10}}));
  // A timed operator is one token from U to the closing bracket: seven characters from column 2,
  // so [2,9).
  EXPECT_EQ(scan(" U[x<=5]b").spans, (spans{{2, 9}, {9, 10}, {10, 10}}));
}

// Once the text is used up, every further call returns the end token with the same empty span,
// here at column 2 just after "a".
TEST(scanner, end_of_formula_repeats)
{
  set_scanner_input("a");
  text_span span;
  ltlyy::parser::semantic_type value;
  ASSERT_EQ(scan_next_token(&value, &span), token::ATOMIC_PROP);
  delete value.str;
  for (int i = 0; i < 3; ++i)
    {
      EXPECT_EQ(scan_next_token(&value, &span), token::END_OF_INPUT);
      EXPECT_EQ(span.begin.column, 2u);
      EXPECT_EQ(span.end.column, 2u);
    }
}

TEST(scanner, each_input_starts_where_an_operand_is_expected)
{
  // The first text leaves the scanner after an operand; the second must
  // still read "Ub" as one proposition.
  EXPECT_EQ(scan("a").tokens, (tokens{"atomic proposition a",
                                      "end of formula"}));
  // The same text is scanned twice, so the state one scan leaves behind cannot change the next.
  EXPECT_EQ(scan("Ub").tokens, (tokens{"atomic proposition Ub",
                                       "end of formula"}));
  EXPECT_EQ(scan("Ub").tokens, (tokens{"atomic proposition Ub",
                                       "end of formula"}));
}

TEST(scanner, a_new_input_drops_the_rest_of_the_previous_one)
{
  // Only a is read; b and c are still pending when the new input is set.
  set_scanner_input("a b c");
  text_span span;
  ltlyy::parser::semantic_type value;
  ASSERT_EQ(scan_next_token(&value, &span), token::ATOMIC_PROP);
  delete value.str;
  // None of the previous text shows up in the new scan.
  EXPECT_EQ(scan("x").tokens, (tokens{"atomic proposition x",
                                      "end of formula"}));
}

TEST(scanner, reads_texts_longer_than_its_buffers)
{
  // One proposition of 40000 characters, then more tokens.
  std::string name(40000, 'a');
  // The text has 40000 + 4 + 40000 + 1 = 80005 characters, and the quoted copy must scan as one
  // token just like the bare one.
  std::string text = name + " & \"" + name + "\"";
  scanned s = scan(text.c_str());
  EXPECT_EQ(s.tokens, (tokens{"atomic proposition " + name, "and operator",
                              "atomic proposition " + name,
                              "end of formula"}));
  // The end token sits at column 80006, one past the last character.
  EXPECT_EQ(s.spans.back().first, text.size() + 1);
}


// Entry points of the scanner that nothing in the library calls.
struct yy_buffer_state;
// Declared here so the tests can call them directly.
yy_buffer_state* ltlyy_scan_bytes(const char* bytes, int length);
yy_buffer_state* ltlyy_create_buffer(FILE* file, int size);

namespace
{
  // The child re-executes the test with this environment, so that the
  // address sanitizer, when present, returns null for an impossible
  // allocation as the C library would, instead of reporting it.
  void
  let_impossible_allocations_fail()
  {
    // With the threadsafe style the child re-executes the test binary. The environment must
    // therefore be set before EXPECT_EXIT, and appending to ASAN_OPTIONS keeps any options already
    // set.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* options = std::getenv("ASAN_OPTIONS");
    std::string value = options ? options : "";
    value += ":allocator_may_return_null=1";
    setenv("ASAN_OPTIONS", value.c_str(), 1);
  }
}

TEST(scanner_death, exhausted_memory_ends_the_process_with_status_2)
{
  let_impossible_allocations_fail();
  // A length of -3 asks for SIZE_MAX bytes.
  EXPECT_EXIT(ltlyy_scan_bytes("", -3), testing::ExitedWithCode(2),
              "out of dynamic memory in ltlyy_scan_bytes\\(\\)\n$");
  // Both entry points must name themselves in the message and exit with status 2, and the anchored
  // pattern allows nothing after that message.
  EXPECT_EXIT(ltlyy_create_buffer(nullptr, -3), testing::ExitedWithCode(2),
              "out of dynamic memory in ltlyy_create_buffer\\(\\)\n$");
}
