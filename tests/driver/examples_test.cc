// The formula files offered to new users must keep translating cleanly,
// in the default mode and for synthesis.

#include "driver/program.hh"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace vesk
{
  namespace
  {
    TEST(examples, translate_and_render)
    {
      namespace fs = std::filesystem;
      fs::path examples = fs::path(VESK_TEST_DATA_DIR) / ".." / ".."
        / "examples";
      int seen = 0;
      for (const auto& e : fs::directory_iterator(examples))
        {
          if (e.path().extension() != ".txt")
            continue;
          ++seen;
          std::string name = e.path().filename().string();
          for (bool tiga : {false, true})
            {
              test::scratch_directory dir;
              fs::copy_file(e.path(), dir.path() / name);
              std::vector<std::string> args{name};
              // The options go ahead of the file name, since the program reads its options before
              // its input.
              if (tiga)
                args.insert(args.begin(), {"-tiga", "-Uenv"});
              test::program_run r = test::run_program(dir.path(), args);
              EXPECT_EQ(r.status, 0) << name;
              EXPECT_EQ(r.err, "") << name;
              // In synthesis mode the drawing checked is completed_BA.gv, which is a cluster body
              // and so is wrapped in a digraph first; otherwise dot_output.gv is checked as
              // written.
              std::string drawing = tiga
                ? "digraph G {\n" + r.files["completed_BA.gv"] + "}\n"
                : r.files["dot_output.gv"];
              EXPECT_NE(drawing.find("->"), std::string::npos) << name;
              EXPECT_EQ(test::graphviz_errors(drawing), "") << name;
            }
        }
      // An empty or misplaced examples directory would make the loop pass without checking
      // anything; this catches it.
      EXPECT_GT(seen, 0);
    }
  }
}
