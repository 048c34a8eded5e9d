// Every Graphviz text the program writes must be readable by Graphviz
// itself: render each golden drawing with dot, so that a syntax slip in a
// writer fails here even when the golden file was updated along with it.

#include "support/scratch_directory.hh"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace vesk
{
  namespace
  {
    bool
    ends_with(const std::string& s, const std::string& suffix)
    {
      return s.size() >= suffix.size()
        && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
    }

    TEST(golden_drawings, render_with_dot)
    {
      int rendered = 0;
      for (const auto& e : std::filesystem::directory_iterator(
             std::string(VESK_TEST_DATA_DIR) + "/driver"))
        {
          std::string name = e.path().filename().string();
          if (!ends_with(name, ".gv"))
            continue;
          std::string text = test::file_text(e.path());
          // The completed automaton is a cluster meant for a larger
          // drawing.
          if (ends_with(name, ".completed_BA.gv"))
            text = "digraph G {\n" + text + "}\n";
          EXPECT_EQ(test::graphviz_errors(text), "") << name;
          ++rendered;
        }
      EXPECT_GT(rendered, 0);
    }

    TEST(golden_drawings, dot_rejects_a_slip)
    {
      EXPECT_NE(test::graphviz_errors("digraph G {\n  1 [label=\"a\"\n}\n"),
                "");
    }
  }
}
