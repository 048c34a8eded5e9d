#include "ltlvisit/tostring.hh"
#include "misc/exit_error.hh"
#include "parser/formula_file_reader.hh"
#include "support/run_as_main.hh"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace vesk::ltl;

namespace
{
  // A file of the given contents, removed at the end of the test.
  class formula_file
  {
  public:
    explicit formula_file(const std::string& contents)
    {
      char name[] = "/tmp/vesk_formulas_XXXXXX";
      int fd = mkstemp(name);
      EXPECT_NE(fd, -1);
      close(fd);
      name_ = name;
      std::ofstream(name_) << contents;
    }
    ~formula_file() { std::remove(name_.c_str()); }
    const std::string& name() const { return name_; }

  private:
    std::string name_;
  };

  std::string
  text_of(formula* f)
  {
    if (!f)
      return "null";
    std::string text = formula_text(f);
    f->release();
    return text;
  }
}

TEST(formula_file_reader, reads_one_formula_per_non_empty_line)
{
  formula_file file("a & b\n\n\nG c\nX d");
  formula_file_reader reader(file.name());
  EXPECT_EQ(text_of(reader.next_formula()), "a & b");
  EXPECT_EQ(text_of(reader.next_formula()), "Gc");
  EXPECT_EQ(text_of(reader.next_formula()), "Xd");
  EXPECT_EQ(reader.next_formula(), nullptr);
  EXPECT_EQ(reader.next_formula(), nullptr);
}

TEST(formula_file_reader, trailing_empty_lines_end_the_file)
{
  formula_file file("Ub\nUb\n\n\n");
  formula_file_reader reader(file.name().c_str());
  EXPECT_EQ(text_of(reader.next_formula()), "Ub");
  EXPECT_EQ(text_of(reader.next_formula()), "Ub");
  EXPECT_EQ(reader.next_formula(), nullptr);
}

// The reader reports a file it cannot open, or a line with syntax
// errors, on standard error and then throws the status a program ends
// with; a caller that catches it can go on reading.
struct reader_failure
{
  int status = -1;
  std::string err;
};

template <typename Call>
reader_failure
failure_of(Call call)
{
  reader_failure failure;
  testing::internal::CaptureStderr();
  try
    {
      call();
      ADD_FAILURE() << "no exit_error thrown";
    }
  catch (const vesk::exit_error& e)
    {
      failure.status = e.status();
    }
  failure.err = testing::internal::GetCapturedStderr();
  return failure;
}

TEST(formula_file_reader, a_missing_file_throws_status_2_after_its_message)
{
  reader_failure failure =
    failure_of([] { formula_file_reader("/nonexistent/formulas"); });
  EXPECT_EQ(failure.status, 2);
  EXPECT_EQ(failure.err, "Cannot open /nonexistent/formulas\n");
}

TEST(formula_file_reader, a_bad_line_throws_status_1_and_reading_goes_on)
{
  formula_file file("a\na &\nb\n");
  formula_file_reader reader(file.name());
  EXPECT_EQ(text_of(reader.next_formula()), "a");
  reader_failure failure = failure_of([&reader] { reader.next_formula(); });
  EXPECT_EQ(failure.status, 1);
  EXPECT_EQ(failure.err,
            ">>> a &\n"
            "       ^\n"
            "syntax error, unexpected end of formula\n"
            "\n"
            ">>> a &\n"
            "      ^\n"
            "missing right operand for \"and operator\"\n"
            "\n");
  // The partial formula of the bad line was given back (the leak check
  // sees it), and the next line reads as if nothing had happened.
  EXPECT_EQ(text_of(reader.next_formula()), "b");
  EXPECT_EQ(reader.next_formula(), nullptr);
}

// A program that lets the error reach main ends with its status and
// with nothing more on standard error than the reader's message.
TEST(formula_file_reader_death, a_program_ends_with_the_status_of_the_error)
{
  EXPECT_EXIT(vesk::test::run_as_main(
                [] { formula_file_reader("/nonexistent/formulas"); }),
              testing::ExitedWithCode(2),
              "^Cannot open /nonexistent/formulas\n$");
}
