/*
 * Tests tgba2completed_ba, which writes an automaton as a Graphviz cluster: the fixed header draws
 * an invisible point with an arrow into S1, then each state follows with its label and its
 * outgoing transitions. Accepting states get peripheries=2 when mark_accepting is set, transitions
 * whose event is marked false in the controllability map are dashed, and label text is escaped.
 * Each output is also wrapped in a digraph and passed to graphviz_errors to check that it parses.
 */
#include "tgbaalgos/tgba2completed_ba.hh"

#include "support/scratch_directory.hh"
#include "tgbaalgos/timed_example.hh"

#include <gtest/gtest.h>

#include <sstream>

namespace vesk
{
  namespace
  {
    // Common prefix of every drawing; state numbering starts at S1.
    const char header[] =
      "     subgraph cluster_TBA {\n"
      "\n"
      "     label=\"\"  \n"
      "     lableloc = \"t\" \n"
      "     0 [label=\"\", style=invis, height=0]\n"
      "\n"
      "     0 -> S1\n";

    std::string
    draw(const tgba* a, bool mark_accepting,
         const std::map<std::string, bool>& ctrl = {})
    {
      std::ostringstream os;
      tgba2completed_ba(os, ctrl, a, mark_accepting);
      return os.str();
    }

    TEST(tgba2completed_ba, worked_example)
    {
      test::timed_example ex;
      std::string text = draw(ex.aut.get(), true);
      EXPECT_EQ(text, std::string(header)
                + "     S1 [label=\"T1\"]\n"
                  "     S1 -> S2 [label=\"x0<=5 \\n a \\n x0=0 \\n \"]\n"
                  "     S1 -> S1 [label=\"b \\n \"]\n"
                  "     S2 [label=\"T2\", peripheries=2]\n"
                  "     S2 -> S2 [label=\"a \\n \"]\n"
                  "     S2 -> S2 [label=\"b \\n \"]\n"
                  "}\n");
      EXPECT_EQ(test::graphviz_errors("digraph G {\n" + text + "}\n"), "");
    }

    TEST(tgba2completed_ba, unmarked_and_uncontrollable)
    {
      test::timed_example ex;
      // Marking a false makes both of its transitions dashed, and without marking S2 loses its
      // double border.
      std::string text = draw(ex.aut.get(), false, {{"a", false}});
      EXPECT_EQ(text, std::string(header)
                + "     S1 [label=\"T1\"]\n"
                  "     S1 -> S2 [label=\"x0<=5 \\n a \\n x0=0 \\n \", "
                  "style=dashed ]\n"
                  "     S1 -> S1 [label=\"b \\n \"]\n"
                  "     S2 [label=\"T2\"]\n"
                  "     S2 -> S2 [label=\"a \\n \", style=dashed ]\n"
                  "     S2 -> S2 [label=\"b \\n \"]\n"
                  "}\n");
      EXPECT_EQ(test::graphviz_errors("digraph G {\n" + text + "}\n"), "");
    }

    TEST(tgba2completed_ba, escaped_state_text_and_no_events)
    {
      bdd_dict dict;
      tgba_explicit_string aut(&dict);
      aut.append_transition("say \"hi\"\nnow", "T2");
      // Without acceptance conditions every transition is accepting, so
      // only the state without successor is drawn plain.
      std::string text = draw(&aut, true);
      EXPECT_EQ(text, std::string(header)
                + "     S1 [label=\"say \\\"hi\\\"\\nnow\", peripheries=2]\n"
                  "     S2 [label=\"T2\"]\n"
                  "}\n");
      EXPECT_EQ(test::graphviz_errors("digraph G {\n" + text + "}\n"), "");
    }
  
    TEST(tgba2completed_ba_decorator, default_texts)
    {
      auto* d = tgba2completed_ba_decorator::shared_instance();
      // shared_instance is expected to return the same object on each call.
      EXPECT_EQ(d, tgba2completed_ba_decorator::shared_instance());
      EXPECT_EQ(d->state_attributes(nullptr, nullptr, 1, nullptr, "s", false),
                "[label=\"s\"]");
      EXPECT_EQ(d->state_attributes(nullptr, nullptr, 1, nullptr, "s", true),
                "[label=\"s\", peripheries=2]");
      EXPECT_EQ(d->transition_attributes(nullptr, nullptr, 1, nullptr, 2,
                                         nullptr, "t"),
                "[label=\"t\"]");
    }
  }
}
