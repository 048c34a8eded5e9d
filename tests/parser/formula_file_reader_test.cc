#include "ltlvisit/tostring.hh"
#include "parser/formula_file_reader.hh"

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

TEST(formula_file_reader_death, a_missing_file_ends_the_process_with_status_2)
{
  EXPECT_EXIT(formula_file_reader("/nonexistent/formulas"),
              testing::ExitedWithCode(2),
              "^Cannot open /nonexistent/formulas\n$");
}

TEST(formula_file_reader_death, a_bad_line_ends_the_process_with_status_1)
{
  formula_file file("a\na &\nb\n");
  formula_file_reader reader(file.name());
  EXPECT_EQ(text_of(reader.next_formula()), "a");
  EXPECT_EXIT(reader.next_formula(), testing::ExitedWithCode(1),
              "^>>> a &\n"
              "       \\^\n"
              "syntax error, unexpected end of formula\n"
              "\n"
              ">>> a &\n"
              "      \\^\n"
              "missing right operand for \"and operator\"\n"
              "\n$");
}
