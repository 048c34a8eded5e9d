/*
 * Checks the Graphviz text that write_dotty produces for explicit automata, comparing whole
 * outputs and running each through test::graphviz_errors, which must report nothing. A
 * four-transition automaton is shared by the transition-based, state-based and decorator tests. A
 * decorator subclass and an automaton subclass show how node and edge attributes and extra
 * transition notes can be replaced. The last test checks the shared default decorator's texts
 * directly.
 */
#include "tgbaalgos/dotty.hh"
#include "tgbaalgos/dottydec.hh"

#include "support/scratch_directory.hh"
#include "tgba/succiter.hh"
#include "tgba/tgbaexplicit.hh"
#include "support/timed_vocabulary.hh"

#include <gtest/gtest.h>

#include <sstream>

namespace vesk
{
  namespace
  {
    // Each expected output starts with this header: an invisible node 0 whose edge points at node
    // 1, the initial state. States are numbered from 1 in the order they are first reached.
    const char opening[] = "digraph G {\n"
                           "  0 [label=\"\", style=invis, height=0]\n"
                           "  0 -> 1\n";

    // Renders into a string so that tests can compare whole outputs. Without dd, the expected
    // labels match the default texts checked in the last test.
    std::string
    dotty(const tgba* a, bool state_based, dotty_decorator* dd = nullptr)
    {
      std::ostringstream os;
      write_dotty(os, a, state_based, dd);
      return os.str();
    }

    TEST(write_dotty, initial_state_without_transition)
    {
      bdd_dict dict;
      tgba_explicit_string aut(&dict);
      // The single interned state is the initial state, so the output holds its node and no edge.
      aut.intern_state("only");
      std::string text = dotty(&aut, true);
      EXPECT_EQ(text, std::string(opening) + "  1 [label=\"only\"]\n}\n");
      EXPECT_EQ(test::graphviz_errors(text), "");
    }

    // q1 -> q2 on a (accepting), q1 -> q3 on !a, q2 -> q1 on "x\"y"
    // (accepting), q3 -> q3 on true without acceptance.
    struct small_automaton
    {
      small_automaton()
      {
        a = vocab.event("a");
        q = vocab.event("x\"y");
        aut = std::make_unique<tgba_explicit_string>(&dict);
        auto& t1 = aut->append_transition("q1", "q2");
        aut->conjoin_condition(t1, a);
        aut->mark_transition_acceptance(t1, test::prop("acc"));
        aut->conjoin_condition(aut->append_transition("q1", "q3"), !a);
        auto& t3 = aut->append_transition("q2", "q1");
        aut->conjoin_condition(t3, q);
        aut->mark_transition_acceptance(t3, test::prop("acc"));
        // No condition is conjoined, so this loop reads true, which the output prints as 1.
        aut->append_transition("q3", "q3");
      }
      // dict is declared first and aut last, so aut is destroyed before the vocabulary and the
      // dictionary its conditions use.
      bdd_dict dict;
      test::timed_vocabulary vocab{dict};
      bdd a, q;
      std::unique_ptr<tgba_explicit_string> aut;
    };

    TEST(write_dotty, transition_based)
    {
      small_automaton s;
      std::string text = dotty(s.aut.get(), false);
      // Each edge label is the condition, a newline, then the acceptance set, which is empty for a
      // transition in no set. The quotes in the second event's condition are escaped with
      // backslashes.
      EXPECT_EQ(text, std::string(opening)
                + "  1 [label=\"q1\"]\n"
                  "  1 -> 2 [label=\"a\\n{Acc[acc]}\"]\n"
                  "  1 -> 3 [label=\"!a\\n\"]\n"
                  "  2 [label=\"q2\"]\n"
                  "  2 -> 1 [label=\"\\\"x\\\"y\\\"\\n{Acc[acc]}\"]\n"
                  "  3 [label=\"q3\"]\n"
                  "  3 -> 3 [label=\"1\\n\"]\n"
                  "}\n");
      EXPECT_EQ(test::graphviz_errors(text), "");
    }

    TEST(write_dotty, state_based_marks_first_accepting_transition)
    {
      small_automaton s;
      std::string text = dotty(s.aut.get(), true);
      // q1 and q2 each leave on an accepting transition and get a double border, while q3 does
      // not. Only node lines are searched.
      EXPECT_NE(text.find("  1 [label=\"q1\", peripheries=2]\n"),
                std::string::npos) << text;
      EXPECT_NE(text.find("  2 [label=\"q2\", peripheries=2]\n"),
                std::string::npos) << text;
      EXPECT_NE(text.find("  3 [label=\"q3\"]\n"), std::string::npos) << text;
      EXPECT_EQ(test::graphviz_errors(text), "");
    }

    struct numbering_decorator : dotty_decorator
    {
      std::string
      state_attributes(const tgba*, const state*, int n, tgba_succ_iterator*,
                       const std::string& label, bool) override
      {
        return "[label=\"" + std::to_string(n) + ":" + label + "\"]";
      }
      std::string
      transition_attributes(const tgba*, const state*, int m, const state*,
                            int n, tgba_succ_iterator* si,
                            const std::string&) override
      {
        // m and n are the source and destination numbers. A star marks acceptance other than
        // bddfalse, so q1 -> q2 becomes 1-2*.
        return "[label=\"" + std::to_string(m) + "-" + std::to_string(n)
          + (si->transition_acceptance() == bddfalse ? "" : "*") + "\"]";
      }
    };

    TEST(write_dotty, decorator_chooses_attributes)
    {
      small_automaton s;
      numbering_decorator dd;
      EXPECT_EQ(dotty(s.aut.get(), false, &dd),
                std::string(opening)
                + "  1 [label=\"1:q1\"]\n"
                  "  1 -> 2 [label=\"1-2*\"]\n"
                  "  1 -> 3 [label=\"1-3\"]\n"
                  "  2 [label=\"2:q2\"]\n"
                  "  2 -> 1 [label=\"2-1*\"]\n"
                  "  3 [label=\"3:q3\"]\n"
                  "  3 -> 3 [label=\"3-3\"]\n"
                  "}\n");
    }

    // An automaton that annotates its transitions: the note goes on a line
    // of its own after the acceptance set, whatever that set holds.
    struct annotated : tgba_explicit_string
    {
      using tgba_explicit_string::tgba_explicit_string;
      std::string
      transition_to_string(const tgba_succ_iterator* si) const override
      {
        return si->transition_acceptance() == bddfalse ? "plain \"p\""
                                                       : "marked";
      }
    };

    TEST(write_dotty, transition_annotation)
    {
      bdd_dict dict;
      {
        // aut lives in an inner block so that it is destroyed before dict.
        annotated aut(&dict);
        auto& t = aut.append_transition("q1", "q1");
        aut.mark_transition_acceptance(t, test::prop("acc"));
        aut.append_transition("q1", "q2");
        std::string text = dotty(&aut, false);
        // The note follows the acceptance set, with its quotes escaped. On the unmarked transition
        // the set is empty, so the note follows the condition's newline directly.
        EXPECT_EQ(text, std::string(opening)
                  + "  1 [label=\"q1\"]\n"
                    "  1 -> 1 [label=\"1\\n{Acc[acc]}\\nmarked\"]\n"
                    "  1 -> 2 [label=\"1\\nplain \\\"p\\\"\"]\n"
                    "  2 [label=\"q2\"]\n"
                    "}\n");
        EXPECT_EQ(test::graphviz_errors(text), "");
      }
    }

    TEST(dotty_decorator, default_texts)
    {
      dotty_decorator* d = dotty_decorator::shared_instance();
      EXPECT_EQ(d, dotty_decorator::shared_instance());
      // Null arguments are given, and the results come from the label and the accepting flag
      // alone; a true flag adds peripheries=2.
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
