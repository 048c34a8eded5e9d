// Options whose effect is not a golden text of its own.

#include "driver/program.hh"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>

namespace vesk
{
  namespace
  {
    // The unnamed ofstream is closed at the end of its statement, so f.txt is complete before the
    // program runs; since the file sits in the run directory, every run's files map also holds
    // f.txt.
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
      // The same input with and without -debug: only stderr may differ.
      test::program_run traced = run_on({"-debug", "f.txt"}, "a U b\n");
      EXPECT_EQ(traced.status, 0);
      EXPECT_EQ(plain.err, "");
      EXPECT_NE(traced.err, "");
      // Raw stdout cannot be compared because the version, timer ticks and elapsed seconds change
      // between any two runs.
      EXPECT_EQ(test::masked_output(traced.out),
                test::masked_output(plain.out));
      EXPECT_EQ(traced.files, plain.files);
    }

    TEST(options, F_changes_nothing)
    {
      test::program_run plain = run_on({"f.txt"}, "G(a -> F b)\n");
      // With -F every observable part of the run must match the plain one: status, stderr, masked
      // stdout and written files.
      test::program_run with_f = run_on({"-F", "f.txt"}, "G(a -> F b)\n");
      EXPECT_EQ(with_f.status, plain.status);
      EXPECT_EQ(with_f.err, plain.err);
      EXPECT_EQ(test::masked_output(with_f.out),
                test::masked_output(plain.out));
      EXPECT_EQ(with_f.files, plain.files);
    }

    // Whatever the order of the mode options, the last one decides: the
    // run must match the run with that option alone.
    TEST(options, last_mode_option_wins_in_every_order)
    {
      const std::string alarm = "[][y<=10] (door_open -> <>[x<=2] alarm)\n";
      std::array<std::string, 3> modes{"-deter", "-over", "-under"};
      std::map<std::string, test::program_run> alone;
      for (const std::string& m : modes)
        alone[m] = run_on({m, "f.txt"}, alarm);
      // Without this difference the order test below would pass even if the mode options were
      // ignored.
      EXPECT_NE(test::masked_output(alone["-deter"].out),
                test::masked_output(alone["-under"].out));
      // next_permutation walks the orders lexicographically from the sorted one, so sorting first
      // makes the loop visit all six orders, from "-deter -over -under" to "-under -over -deter".
      std::sort(modes.begin(), modes.end());
      do
        {
          std::vector<std::string> args(modes.begin(), modes.end());
          args.push_back("f.txt");
          test::program_run r = run_on(args, alarm);
          // modes.back() is the option just before f.txt in args, the one expected to decide.
          const test::program_run& expected = alone[modes.back()];
          // The first two options are streamed so a failure names the order that caused it.
          EXPECT_EQ(r.status, expected.status) << args[0] << args[1];
          EXPECT_EQ(test::masked_output(r.out),
                    test::masked_output(expected.out))
            << args[0] << args[1];
          EXPECT_EQ(r.files, expected.files) << args[0] << args[1];
        }
      while (std::next_permutation(modes.begin(), modes.end()));
    }

    // "-U" alone names no event but still asks for the synthesis outputs.
    TEST(options, empty_U_still_counts_for_tiga)
    {
      test::program_run r = run_on({"-tiga", "-U", "f.txt"},
                                   "G(req -> <>[x<=5] grant)\n");
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, "");
      EXPECT_NE(r.out.find("\nprocess TBA() {"), std::string::npos);
      EXPECT_EQ(r.files.count("dot_output.gv"), 0u);
      // ASSERT rather than EXPECT: files["completed_BA.gv"] below would otherwise insert an empty
      // text, and find of an empty string always succeeds.
      ASSERT_EQ(r.files.count("completed_BA.gv"), 1u);
      ASSERT_EQ(r.files.count("mtlsynthesis.q"), 1u);
      // The completed automaton's text also appears on stdout.
      EXPECT_NE(r.out.find(r.files["completed_BA.gv"]), std::string::npos);
      // The input file is still in the directory after the run.
      EXPECT_EQ(r.files.count("f.txt"), 1u);
    }
  }
}
