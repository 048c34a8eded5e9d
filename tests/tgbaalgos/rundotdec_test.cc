#include "tgbaalgos/rundotdec.hh"

#include "support/automata.hh"
#include "tgba/bdddict.hh"
#include "tgba/tgbaexplicit.hh"
#include "tgbaalgos/dotty.hh"
#include "support/scratch_directory.hh"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace vesk;

// i -> p -> q -> p is the run: prefix i, p; cycle q, p.  p is visited
// by both, its transition to q twice; z is accepting and not visited;
// the loop on q and the way back from p to i are not taken.
TEST(tgba_run_dotty_decorator, draws_the_run)
{
  bdd_dict dict;
  int owner;
  bdd a = test::prop_var(dict, "a", &owner);
  bdd b = test::prop_var(dict, "b", &owner);
  bdd f = test::acc_var(dict, "f", &owner);
  {
    tgba_explicit_string aut(&dict);
    aut.adopt_acceptance_conditions(f);
    aut.conjoin_condition(aut.append_transition("i", "p"), a);
    aut.conjoin_condition(aut.append_transition("i", "z"), b);
    aut.conjoin_condition(aut.append_transition("p", "q"), !a);
    aut.append_transition("p", "i");
    aut.append_transition("z", "z").acceptance_conditions = f;
    explicit_transition& back = aut.append_transition("q", "p");
    aut.conjoin_condition(back, a);
    back.acceptance_conditions = f;
    aut.append_transition("q", "q");

    tgba_run run;
    auto st = [&](const char* name) { return aut.intern_state(name); };
    run.prefix.push_back({st("i"), a, bddfalse});
    run.prefix.push_back({st("p"), !a, bddfalse});
    run.cycle.push_back({st("q"), a, f});
    run.cycle.push_back({st("p"), !a, bddfalse});

    tgba_run_dotty_decorator dd(&run);
    std::ostringstream os;
    write_dotty(os, &aut, true, &dd);
    EXPECT_EQ(os.str(),
              "digraph G {\n"
              "  0 [label=\"\", style=invis, height=0]\n"
              "  0 -> 1\n"
              "  1 [label=\"(1)\\ni\", style=bold, color=blue]\n"
              "  1 -> 2 [label=\"(1)\\na\\n\", style=bold, color=blue]\n"
              "  1 -> 3 [label=\"b\\n\"]\n"
              "  2 [label=\"(2; 4)\\np\", style=bold, color=violet]\n"
              "  2 -> 4 [label=\"(2; 4)\\n!a\\n\", style=bold, "
              "color=violet]\n"
              "  2 -> 1 [label=\"1\\n\"]\n"
              "  3 [label=\"z\", peripheries=2]\n"
              "  3 -> 3 [label=\"1\\n{Acc[f]}\"]\n"
              "  4 [label=\"(3)\\nq\", style=bold, color=red, "
              "peripheries=2]\n"
              "  4 -> 2 [label=\"(3)\\na\\n{Acc[f]}\", style=bold, "
              "color=red]\n"
              "  4 -> 4 [label=\"1\\n\"]\n"
              "}\n");
    EXPECT_EQ(test::graphviz_errors(os.str()), "");
  }
  dict.release_all_vars_of(&owner);
}

// A state visited at prefix step 2 and cycle steps 4 and 6: the cycle
// goes round q twice, through the self-loop and through r.
TEST(tgba_run_dotty_decorator, several_visits_of_one_state)
{
  bdd_dict dict;
  int owner;
  bdd a = test::prop_var(dict, "a", &owner);
  {
    tgba_explicit_string aut(&dict);
    aut.append_transition("i", "q");
    aut.conjoin_condition(aut.append_transition("q", "q"), a);
    aut.conjoin_condition(aut.append_transition("q", "r"), !a);
    aut.append_transition("r", "q");
    tgba_run run;
    auto st = [&](const char* name) { return aut.intern_state(name); };
    run.prefix.push_back({st("i"), bddtrue, bddfalse});
    run.prefix.push_back({st("q"), a, bddfalse});
    run.cycle.push_back({st("q"), !a, bddfalse});
    run.cycle.push_back({st("r"), bddtrue, bddfalse});
    run.cycle.push_back({st("q"), a, bddfalse});
    tgba_run_dotty_decorator dd(&run);
    std::ostringstream os;
    write_dotty(os, &aut, false, &dd);
    EXPECT_NE(os.str().find("  2 [label=\"(2; 3, 5)\\nq\", style=bold, "
                            "color=violet]\n"),
              std::string::npos)
      << os.str();
    // The loop is taken at steps 2 (prefix) and 5 (the last cycle step,
    // back to the first cycle state).
    EXPECT_NE(os.str().find("  2 -> 2 [label=\"(2; 5)\\na\\n\", style=bold, "
                            "color=violet]\n"),
              std::string::npos)
      << os.str();
    EXPECT_EQ(test::graphviz_errors(os.str()), "");
  }
  dict.release_all_vars_of(&owner);
}
