#include "misc/satsolver.hh"

#include "support/scratch_directory.hh"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
  // A file name given to the command, as the caller's printable writes it.
  class name_printable final : public vesk::printable
  {
  public:
    explicit name_printable(std::string name) : name_(std::move(name)) {}
    // Writes the bare name and ignores the second argument, so the command receives exactly the
    // string given.
    void write_to(std::ostream& os, const char*) const override { os << name_; }

  private:
    std::string name_;
  };

  std::string
  command_for(const std::string& in, const std::string& out)
  {
    vesk::satsolver_command cmd;
    name_printable i(in);
    name_printable o(out);
    return cmd.command_text(&i, &o);
  }

  // Sets the template and returns the message of the runtime_error the constructor throws, or an
  // empty string when construction succeeds.
  std::string
  error_of_template(const char* value)
  {
    setenv("VESK_SATSOLVER", value, 1);
    try
      {
        vesk::satsolver_command cmd;
      }
    catch (const std::runtime_error& e)
      {
        return e.what();
      }
    return "";
  }

  // A scratch directory, removed with everything in it.
  class satsolver_files : public ::testing::Test
  {
  protected:
    void
    SetUp() override
    {
      // mkdtemp replaces the trailing XXXXXX in place and creates the directory, so pattern then
      // holds its path.
      char pattern[] = "/tmp/vesk-satsolver-XXXXXX";
      ASSERT_NE(mkdtemp(pattern), nullptr);
      dir_ = pattern;
    }

    void
    TearDown() override
    {
      std::filesystem::remove_all(dir_);
    }

    std::string
    write_file(const std::string& name, const std::string& text)
    {
      std::string path = dir_ + "/" + name;
      // The temporary stream is flushed and closed at the end of this statement, so the file is
      // complete when the path is returned.
      std::ofstream(path) << text;
      return path;
    }

    std::string dir_;
  };
}

TEST(satsolver_command, default_template)
{
  unsetenv("VESK_SATSOLVER");
  EXPECT_EQ(command_for("a.cnf", "b.out"), "glucose a.cnf >b.out");
}

TEST(satsolver_command, templates_from_the_environment)
{
  struct
  {
    const char* value;
    const char* expected;
  } cases[] = {
    {"minisat %I %O", "minisat a.cnf b.out"},
    {"solver %I %O %%", "solver a.cnf b.out %"},
    {"solver %O <%I %z %", "solver b.out <a.cnf %z %"},
    {"%I%I>%O", "a.cnfa.cnf>b.out"},
  };
  for (const auto& c : cases)
    {
      setenv("VESK_SATSOLVER", c.value, 1);
      EXPECT_EQ(command_for("a.cnf", "b.out"), c.expected) << c.value;
    }
}

TEST(satsolver_command, templates_missing_a_file_name)
{
  EXPECT_EQ(error_of_template("solver %O"),
            "VESK_SATSOLVER should contain %I to indicate how to use the "
            "input filename.");
  EXPECT_EQ(error_of_template("solver %I"),
            "VESK_SATSOLVER should contain %O to indicate how to use the "
            "output filename.");
  // %I is checked first.
  EXPECT_EQ(error_of_template("solver"),
            "VESK_SATSOLVER should contain %I to indicate how to use the "
            "input filename.");
  // "%%I" is a percent sign and a letter, not the directive.
  EXPECT_EQ(error_of_template("solver %%I %O"),
            "VESK_SATSOLVER should contain %I to indicate how to use the "
            "input filename.");
  EXPECT_EQ(error_of_template("solver %O %I"), "");
}

TEST(satsolver_command, file_names_are_quoted_for_the_shell)
{
  unsetenv("VESK_SATSOLVER");
  struct
  {
    std::string name;
    std::string quoted;
  } cases[] = {
    {"/tmp/dir-1/in_2.cnf", "/tmp/dir-1/in_2.cnf"},
    {"my file.cnf", "'my file.cnf'"},
    {"x;rm -rf y", "'x;rm -rf y'"},
    {"$(touch z)`id`", "'$(touch z)`id`'"},
    {"it's", "'it'\\''s'"},
    {"a>b|c&d", "'a>b|c&d'"},
    {"~user", "'~user'"},
    {"", "''"},
  };
  // A plain path such as /tmp/dir-1/in_2.cnf passes unchanged. Names with spaces, shell operators,
  // substitutions, a tilde or a quote are wrapped in single quotes, an embedded quote becomes '\''
  // and an empty name becomes ''.
  for (const auto& c : cases)
    EXPECT_EQ(command_for(c.name, "o"), "glucose " + c.quoted + " >o");
}

TEST(satsolver_command, keeps_its_own_copy_of_the_template)
{
  setenv("VESK_SATSOLVER", "first %I %O", 1);
  vesk::satsolver_command cmd;
  setenv("VESK_SATSOLVER", "second %I %O", 1);
  name_printable i("a"), o("b");
  // The template is read once, at construction, so changing the variable afterwards leaves this
  // command unchanged.
  EXPECT_EQ(cmd.command_text(&i, &o), "first a b");
}

TEST_F(satsolver_files, runs_the_command_with_names_intact)
{
  // A stand-in solver: records its arguments, one a line, and answers.
  std::string record = dir_ + "/args.txt";
  std::string script = write_file(
    "fake-solver.sh",
    "printf '%s\\n' \"$1\" \"$2\" > '" + record + "'\n"
    "printf 's SATISFIABLE\\nv 1 -2 0\\n' > \"$2\"\n");
  // Run from the scratch directory, where a misquoted name would leave
  // the file "pwned".
  setenv("VESK_SATSOLVER", ("cd " + dir_ + " && sh " + script + " %I %O").c_str(),
         1);

  // Both names hold spaces, quotes, command substitutions or a semicolon. The recorded arguments
  // must equal them exactly, and the shell must not create a file named pwned.
  std::string in_name = dir_ + "/in put 'x'.cnf";
  std::string out_name = dir_ + "/out $(touch pwned);`touch pwned`.txt";
  write_file("in put 'x'.cnf", "p cnf 2 1\n1 -2 0\n");
  name_printable in(in_name), out(out_name);

  int status = vesk::run_sat_solver(&in, &out);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(vesk::test::file_text(record), in_name + "\n" + out_name + "\n");
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/pwned"));
  // The answer's v line ends in 0, which terminates the model, giving 1 and -2.
  EXPECT_EQ(vesk::read_sat_solution(out_name.c_str()),
            (std::vector<int>{1, -2}));
}

TEST_F(satsolver_files, reports_the_solver_status)
{
  // The solver's nonzero exit code comes back in the wait status, not as an exception.
  std::string script = write_file("fail.sh", "exit 3\n");
  setenv("VESK_SATSOLVER", ("sh " + script + " %I %O").c_str(), 1);
  name_printable in("a"), out("b");
  int status = vesk::run_sat_solver(&in, &out);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
}

TEST_F(satsolver_files, a_bad_template_runs_nothing_and_is_read_again)
{
  std::string marker = dir_ + "/ran";
  setenv("VESK_SATSOLVER", ("touch " + marker + " %O").c_str(), 1);
  name_printable in("a"), out(dir_ + "/out");
  EXPECT_THROW(vesk::run_sat_solver(&in, &out), std::runtime_error);
  EXPECT_FALSE(std::filesystem::exists(marker));

  setenv("VESK_SATSOLVER", ("touch " + marker + " %O # %I").c_str(), 1);
  int status = vesk::run_sat_solver(&in, &out);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(std::filesystem::exists(marker));
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/out"));
}

TEST_F(satsolver_files, reads_value_lines)
{
  struct
  {
    const char* text;
    std::vector<int> model;
  } cases[] = {
    {"s SATISFIABLE\nv 1 -2 3\nv -4 5 0\n", {1, -2, 3, -4, 5}},
    {"v 1 2\nv 3\n", {1, 2, 3}},
    {"v 1 2", {1, 2}},
    {"c comment\nv 1\n\nc v 7\n\nv 2 0\nv 9 0\n", {1, 2}},
    {"v 1 0 2 3\n", {1}},
    {"vx 1 2\nv 3 0\n", {3}},
    {" v 2\nv 3 0\n", {3}},
    {"v\nv 4 0\n", {4}},
    {"v 1 x 2\nv 5 0\n", {1, 5}},
    {"", {}},
    {"s UNSATISFIABLE\n", {}},
  };
  // Only lines starting with "v " count, not "vx" or " v". Their integers are appended until a 0,
  // after which nothing more is read. A non-number ends only its own line, so "v 1 x 2" then "v 5
  // 0" gives 1 and 5.
  for (const auto& c : cases)
    {
      std::string path = write_file("solution", c.text);
      EXPECT_EQ(vesk::read_sat_solution(path.c_str()), c.model) << c.text;
    }
  // A file that does not exist gives an empty model.
  EXPECT_EQ(vesk::read_sat_solution((dir_ + "/missing").c_str()),
            std::vector<int>{});
}

TEST(satsolver_solution, dash_reads_standard_input)
{
  std::istringstream answer("s SATISFIABLE\nv -1 2 0\n");
  // The name - reads from std::cin, so the test swaps in a string buffer and restores the original
  // afterwards.
  std::streambuf* saved = std::cin.rdbuf(answer.rdbuf());
  std::vector<int> model = vesk::read_sat_solution("-");
  std::cin.rdbuf(saved);
  EXPECT_EQ(model, (std::vector<int>{-1, 2}));
}
