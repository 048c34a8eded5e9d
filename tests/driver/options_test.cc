// Options whose effect is not a golden text of its own.

#include "driver/program.hh"

#include <gtest/gtest.h>

#include <fstream>

namespace vesk
{
  namespace
  {
    test::program_run
    run_on(const std::vector<std::string>& args, const std::string& formula)
    {
      test::scratch_directory dir;
      std::ofstream(dir.path() / "f.txt") << formula;
      return test::run_program(dir.path(), args);
    }

    TEST(options, debug_traces_the_parser_on_stderr_only)
    {
      test::program_run plain = run_on({"f.txt"}, "a U b\n");
      test::program_run traced = run_on({"-debug", "f.txt"}, "a U b\n");
      EXPECT_EQ(traced.status, 0);
      EXPECT_EQ(plain.err, "");
      EXPECT_NE(traced.err, "");
      EXPECT_EQ(test::masked_output(traced.out),
                test::masked_output(plain.out));
      EXPECT_EQ(traced.files, plain.files);
    }

    TEST(options, F_changes_nothing)
    {
      test::program_run plain = run_on({"f.txt"}, "G(a -> F b)\n");
      test::program_run with_f = run_on({"-F", "f.txt"}, "G(a -> F b)\n");
      EXPECT_EQ(with_f.status, plain.status);
      EXPECT_EQ(with_f.err, plain.err);
      EXPECT_EQ(test::masked_output(with_f.out),
                test::masked_output(plain.out));
      EXPECT_EQ(with_f.files, plain.files);
    }
  }
}
