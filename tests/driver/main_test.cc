// The program end to end: each case runs it in a fresh directory and
// compares standard output (times masked), standard error, the exit status
// and every file it wrote with golden files under tests/data/driver.

#include "driver/program.hh"
#include "support/formulas.hh"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace vesk
{
  namespace
  {
    // One run of the program: the arguments, files and standard input set up before it, and the
    // status and written files expected after it. The name labels the gtest case and prefixes its
    // golden files.
    struct program_case
    {
      const char* name;
      std::vector<std::string> args;
      std::map<std::string, std::string> inputs;  // files made before the run
      std::string stdin_text;
      int status;
      std::vector<std::string> outputs;           // files the run must write
      // Defaulted so that most cases can stop at outputs when they are brace-initialized.
      std::vector<std::string> dirs = {};         // directories made before
    };

    // Lets gtest print a failing parameter by its name.
    std::ostream&
    operator<<(std::ostream& os, const program_case& c)
    {
      return os << c.name;
    }

    // The program's path appears in the usage text.
    std::string
    masked_error(const std::string& err)
    {
      // Every occurrence of the program's path is replaced, so the golden .err files do not depend
      // on where the build lives.
      std::string s = err;
      const std::string program = VESK_PROGRAM;
      for (auto p = s.find(program); p != std::string::npos;
           p = s.find(program, p))
        s.replace(p, program.size(), "@PROGRAM@");
      return s;
    }

    // Flattens a written path into a single golden file name: case path_with_directories writing
    // dir/sub/dot_output.gv gives path_with_directories.dir_sub_dot_output.gv.
    std::string
    golden_name(const std::string& test, const std::string& file)
    {
      std::string f = file;
      for (char& c : f)
        if (c == '/')
          c = '_';
      return test + "." + f;
    }

    class program_test : public ::testing::TestWithParam<program_case>
    {
    };

    // The scratch directory is set up, the program runs once, and then the status, masked standard
    // output, standard error and each written file are compared with their golden files, in that
    // order.
    TEST_P(program_test, matches_golden_files)
    {
      const program_case& c = GetParam();
      test::scratch_directory dir;
      // Directories are made first. The refusals cases make directories at the paths the program
      // would write to, so its writes there fail.
      for (const std::string& d : c.dirs)
        std::filesystem::create_directories(dir.path() / d);
      for (const auto& [path, text] : c.inputs)
        {
          std::filesystem::path p = dir.path() / path;
          // Inputs in subdirectories, such as dir/sub/f.txt, need their parent directories made
          // before the file can be opened.
          std::filesystem::create_directories(p.parent_path());
          std::ofstream(p, std::ios::binary) << text;
        }
      // Standard input receives stdin_text. The "-" cases read it, and an empty text exercises the
      // empty-stdin path.
      test::program_run r = test::run_program(dir.path(), c.args,
                                              c.stdin_text);
      EXPECT_EQ(r.status, c.status);
      // Standard output goes through the shared time masking before comparison, because elapsed
      // times differ from run to run.
      test::expect_golden(std::string(c.name) + ".out",
                          test::masked_output(r.out));
      test::expect_golden(std::string(c.name) + ".err", masked_error(r.err));
      // Each input must appear in r.files unchanged. Erasing the inputs leaves only the files the
      // run wrote, and each of those is then compared with its golden file.
      std::map<std::string, std::string> written = r.files;
      for (const auto& [path, text] : c.inputs)
        {
          auto i = written.find(path);
          // ASSERT ends the case here, because a run that left an input missing has nothing
          // further to compare.
          ASSERT_NE(i, written.end()) << path;
          EXPECT_EQ(i->second, text) << "input " << path << " changed";
          written.erase(i);
        }
      std::vector<std::string> names;
      for (const auto& [path, text] : written)
        {
          names.push_back(path);
          test::expect_golden(golden_name(c.name, path), text);
        }
      // names follows the map's sorted path order, so each case must list its outputs in that
      // order, for example completed_BA.gv before mtlsynthesis.q.
      EXPECT_EQ(names, c.outputs);
    }

    // Built with a length, because a string made from "\0" alone stops at the NUL and is empty;
    // this one holds the single NUL byte.
    const std::string nul("\0", 1);
    const std::string response = "G(req -> <>[x<=5] grant)\n";
    const std::string until = "a U[x<=3] b\n";
    const std::string alarm = "[][y<=10] (door_open -> <>[x<=2] alarm)\n";

    // Status 2 covers command-line and file faults, and status 1 covers input with no usable
    // formula. No case here expects a written file. A NUL before the formula leaves nothing to
    // translate, while nul_ends_input below translates what precedes the NUL.
    INSTANTIATE_TEST_SUITE_P(
      errors, program_test,
      ::testing::Values(
        program_case{"no_argument", {}, {}, "", 2, {}},
        program_case{"option_last", {"-debug"}, {}, "", 2, {}},
        program_case{"options_without_input",
                     {"-deter", "-Ua", "-tiga"}, {}, "", 2, {}},
        program_case{"missing_file", {"nosuch.txt"}, {}, "", 2, {}},
        program_case{"unknown_option_is_the_input",
                     {"-x", "f.txt"}, {{"f.txt", "a U b\n"}}, "", 2, {}},
        program_case{"empty_file", {"empty.txt"}, {{"empty.txt", ""}}, "", 2,
                     {}},
        program_case{"empty_stdin", {"-"}, {}, "", 1, {}},
        program_case{"nothing_sensible", {"f.txt"}, {{"f.txt", ")\n"}}, "", 1,
                     {}},
        program_case{"nul_before_formula", {"f.txt"},
                     {{"f.txt", nul + "a U b\n"}}, "", 1, {}}),
      [](const auto& info) { return std::string(info.param.name); });

    // Every case expects status 0 except diagnostics_after_all_outputs, which expects status 1
    // with dot_output.gv still written. An input in a subdirectory gets its drawing written beside
    // it, while a backslash in a name creates no directory, so the drawing lands at the top.
    INSTANTIATE_TEST_SUITE_P(
      translations, program_test,
      ::testing::Values(
        program_case{"file_alone", {"f.txt"}, {{"f.txt", until}}, "", 0,
                     {"dot_output.gv"}},
        program_case{"path_with_directories", {"dir/sub/f.txt"},
                     {{"dir/sub/f.txt", until}}, "", 0,
                     {"dir/sub/dot_output.gv"}},
        program_case{"backslashes_are_no_directory", {"dir\\f.txt"},
                     {{"dir\\f.txt", until}}, "", 0, {"dot_output.gv"}},
        program_case{"standard_input", {"-"}, {}, "G(a -> F b)", 0,
                     {"dot_output.gv"}},
        program_case{"arguments_after_input_ignored", {"-F", "f.txt", "-DS"},
                     {{"f.txt", until}}, "", 0, {"dot_output.gv"}},
        program_case{"deter_under_over_runs_over", {"-deter", "-under",
                     "-over", "f.txt"}, {{"f.txt", alarm}}, "", 0,
                     {"dot_output.gv"}},
        program_case{"over_deter_runs_deter", {"-over", "-deter", "f.txt"},
                     {{"f.txt", alarm}}, "", 0, {"dot_output.gv"}},
        program_case{"under", {"-under", "f.txt"}, {{"f.txt", alarm}}, "", 0,
                     {"dot_output.gv"}},
        program_case{"degeneralized", {"-DS", "f.txt"},
                     {{"f.txt", "G(a -> F b)\n"}}, "", 0, {"dot_output.gv"}},
        program_case{"tiga_without_U", {"-tiga", "f.txt"},
                     {{"f.txt", response}}, "", 0, {}},
        program_case{"tiga", {"-tiga", "-Uenv", "f.txt"},
                     {{"f.txt", response}}, "", 0,
                     {"completed_BA.gv", "mtlsynthesis.q"}},
        program_case{"tiga_last_U_wins", {"-Ua", "-tiga", "-U;b, grant",
                     "f.txt"}, {{"f.txt", response}}, "", 0,
                     {"completed_BA.gv", "mtlsynthesis.q"}},
        // Degeneralization joins transitions that reset different clocks.
        program_case{"tiga_joined_resets", {"-deter", "-tiga", "-Uenv",
                     "f.txt"}, {{"f.txt", "<+>[<=4] a R[>0] [+][>9] b\n"}},
                     "", 0, {"completed_BA.gv", "mtlsynthesis.q"}},
        program_case{"carriage_return_ends_formula", {"f.txt"},
                     {{"f.txt", "a U b\r\nc\n"}}, "", 0, {"dot_output.gv"}},
        program_case{"nul_ends_input", {"f.txt"},
                     {{"f.txt", "a U b" + nul + " garbage )("}}, "", 0,
                     {"dot_output.gv"}},
        program_case{"diagnostics_after_all_outputs", {"f.txt"},
                     {{"f.txt", "a U b )\n"}}, "", 1, {"dot_output.gv"}}),
      [](const auto& info) { return std::string(info.param.name); });

    // The successors of these formulas take the rewriting a hundred
    // passes and more to settle; every mode must still translate them.
    using test::repeated;
    // A hundred G operators in front of a ("G G ... G a"); the next formula puts "X G " in front a
    // hundred times.
    const std::string hundred_always = repeated("G ", 100) + "a\n";
    const std::string hundred_next_always = repeated("X G ", 100) + "a\n";

    // The same hundred-G input runs in each mode, and hundred_XG in the default mode. Each must
    // exit with 0 and write its mode's usual files.
    INSTANTIATE_TEST_SUITE_P(
      long_rewritings, program_test,
      ::testing::Values(
        program_case{"hundred_G", {"f.txt"}, {{"f.txt", hundred_always}},
                     "", 0, {"dot_output.gv"}},
        program_case{"hundred_G_degeneralized", {"-DS", "f.txt"},
                     {{"f.txt", hundred_always}}, "", 0, {"dot_output.gv"}},
        program_case{"hundred_G_deter", {"-deter", "f.txt"},
                     {{"f.txt", hundred_always}}, "", 0, {"dot_output.gv"}},
        program_case{"hundred_G_under", {"-under", "f.txt"},
                     {{"f.txt", hundred_always}}, "", 0, {"dot_output.gv"}},
        program_case{"hundred_G_over", {"-over", "f.txt"},
                     {{"f.txt", hundred_always}}, "", 0, {"dot_output.gv"}},
        program_case{"hundred_G_tiga", {"-tiga", "-Uenv", "f.txt"},
                     {{"f.txt", hundred_always}}, "", 0,
                     {"completed_BA.gv", "mtlsynthesis.q"}},
        program_case{"hundred_XG", {"f.txt"},
                     {{"f.txt", hundred_next_always}}, "", 0,
                     {"dot_output.gv"}}),
      [](const auto& info) { return std::string(info.param.name); });

    // Faults the program reports instead of claiming success.
    INSTANTIATE_TEST_SUITE_P(
      refusals, program_test,
      ::testing::Values(
        program_case{"unwritable_dot_output", {"f.txt"}, {{"f.txt", until}},
                     "", 2, {}, {"dot_output.gv"}},
        program_case{"unwritable_synthesis_files", {"-tiga", "-Uenv",
                     "f.txt"}, {{"f.txt", response}}, "", 2, {},
                     {"mtlsynthesis.q", "completed_BA.gv"}},
        program_case{"event_with_blank_is_no_channel", {"-tiga", "-Uenv",
                     "f.txt"}, {{"f.txt", "G(\"door open\" -> F alarm)\n"}},
                     "", 2, {}},
        program_case{"unobservable_with_quote_is_no_channel",
                     {"-tiga", "-Ue\"v", "f.txt"}, {{"f.txt", response}}, "",
                     2, {}},
        program_case{"quoted_names_fine_without_tiga", {"f.txt"},
                     {{"f.txt", "G(\"door open\" -> F alarm)\n"}}, "", 0,
                     {"dot_output.gv"}}),
      [](const auto& info) { return std::string(info.param.name); });
  }
}
