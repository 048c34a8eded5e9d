/*
 * Tests the Uppaal writers. tgba2uppaal writes a process TBA with its clocks, states and
 * transitions, adds a sink S0 that receives what a state's transitions leave uncovered, writes one
 * control query per accepting state to mtlsynthesis.q in the working directory and announces the
 * accepting states on standard output. Failures while writing the query come back through the
 * error string. Events marked false in the controllability map turn an edge's arrow into -u->, and
 * tgba2uppaalxml is expected to produce the same text without the sink and without the stdout
 * sentence.
 */
#include "tgbaalgos/tgba2uppaal.hh"
#include "tgbaalgos/tgba2uppaalxml.hh"

#include "tgba/tgbatba.hh"
#include "support/scratch_directory.hh"
#include "tgbaalgos/timed_example.hh"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace vesk
{
  namespace
  {
    using test::cout_capture;
    using test::file_text;
    using test::scratch_directory;

    // S0 is the sink: the guard x0>5 on a from S1 covers what the x0<=5 transition leaves out.
    const char example_process[] =
      "\n"
      "process TBA() {\n"
      "clock x0;\n"
      "state S0, S1, S2;\n"
      "init S1;\n"
      "trans\n"
      "    S1  ->  S0 {  guard x0>5;  sync a?; },\n"
      "    S1  ->  S2 {  guard x0<=5;  sync a?;  assign x0=0;  },\n"
      "    S1  ->  S1 {  sync b?; },\n"
      "    S2  ->  S2 {  sync a?; },\n"
      "    S2  ->  S2 {  sync b?; };\n"
      "}\n"
      "// accepting  states: S2.\n";

    struct run_result
    {
      std::string text;
      std::string out;
      std::string query;
      std::string error;
    };

    // Runs one writer inside a fresh scratch directory, capturing stdout and reading the query
    // file back before the directory goes away.
    run_result
    run(const tgba* a, bool mark_accepting,
        const std::map<std::string, bool>& ctrl = {}, bool xml = false)
    {
      scratch_directory dir;
      run_result r;
      std::ostringstream os;
      {
        cout_capture out;
        if (xml)
          tgba2uppaalxml(os, ctrl, a, mark_accepting, nullptr, &r.error);
        else
          tgba2uppaal(os, ctrl, a, mark_accepting, nullptr, &r.error);
        // Taken inside the block, while the capture is still active.
        r.out = out.text();
      }
      r.text = os.str();
      r.query = file_text("mtlsynthesis.q");
      return r;
    }

    TEST(tgba2uppaal, worked_example)
    {
      test::timed_example ex;
      run_result r = run(ex.aut.get(), true, {{"a", true}, {"b", true}});
      EXPECT_EQ(r.text, example_process);
      EXPECT_EQ(r.query, "control: A[] A<>TBA.S2\n\n");
      EXPECT_EQ(r.out, "\nThe accepting state is S2.\n");
      EXPECT_EQ(r.error, "");
    }

    // The driver's configuration: the state-based degeneralization, whose
    // own test marks the accepting states.
    TEST(tgba2uppaal, worked_example_through_the_degeneralization)
    {
      test::timed_example ex;
      tgba_sba_proxy proxy(ex.aut.get());
      run_result r = run(&proxy, true, {{"a", true}, {"b", true}});
      // The proxy's output is expected to match the direct automaton's exactly.
      EXPECT_EQ(r.text, example_process);
      EXPECT_EQ(r.query, "control: A[] A<>TBA.S2\n\n");
      EXPECT_EQ(r.out, "\nThe accepting state is S2.\n");
    }

    TEST(tgba2uppaal, no_accepting_state)
    {
      test::timed_example ex;
      run_result r = run(ex.aut.get(), false);
      // With marking off the accepting-state list is empty, and neither a query nor a sentence is
      // written.
      EXPECT_NE(r.text.find("\n// accepting  states: .\n"), std::string::npos)
        << r.text;
      EXPECT_EQ(r.query, "");
      EXPECT_EQ(r.out, "");
    }

    TEST(tgba2uppaal, uncontrollable_event_on_every_edge)
    {
      test::timed_example ex;
      run_result r = run(ex.aut.get(), true, {{"a", false}});
      // Both a transitions from S1, including the one to the sink, and S2's a loop get -u->; the b
      // edges keep plain arrows.
      EXPECT_NE(r.text.find("    S1 -u-> S0 {  guard x0>5;  sync a?; },\n"
                            "    S1 -u-> S2 {  guard x0<=5;  sync a?;  "
                            "assign x0=0;  },\n"
                            "    S1  ->  S1 {  sync b?; },\n"
                            "    S2 -u-> S2 {  sync a?; },\n"
                            "    S2  ->  S2 {  sync b?; };\n"),
                std::string::npos)
        << r.text;
    }

    // A chain T1 .. T5 without events or clocks, whose states 2 and 5 start
    // with an accepting transition.
    struct chain
    {
      // T1 to T4 each step to the next and T5 loops on itself; transitions 1 (T2→T3) and 4 (T5→T5)
      // carry acceptance, which makes S2 and S5 accepting.
      chain()
      {
        aut = std::make_unique<tgba_explicit_string>(&dict);
        const char* names[] = {"T1", "T2", "T3", "T4", "T5"};
        for (int i = 0; i < 5; ++i)
          {
            auto& t = aut->append_transition(names[i], names[i < 4 ? i + 1
                                                                   : 4]);
            if (i == 1 || i == 4)
              aut->mark_transition_acceptance(t, test::prop("acc"));
          }
      }
      // Declared before aut, so it is built first and outlives the automaton that points to it.
      bdd_dict dict;
      std::unique_ptr<tgba_explicit_string> aut;
    };

    TEST(tgba2uppaal, several_accepting_states_without_events_or_clocks)
    {
      chain c;
      run_result r = run(c.aut.get(), true);
      // Without events or clocks no transition is written and no sink state appears, leaving a
      // bare "trans;".
      EXPECT_EQ(r.text, "\nprocess TBA() {\nstate S1, S2, S3, S4, S5;\n"
                        "init S1;\ntrans;\n}\n"
                        "// accepting  states: S2, S5.\n");
      EXPECT_EQ(r.query, "control: A[] A<>TBA.S2\n\n"
                         "control: A[] A<>TBA.S5\n\n");
      EXPECT_EQ(r.out, "\nThe accepting states are S2, S5.\n");
    }

    TEST(tgba2uppaal, state_without_any_event_goes_to_the_sink)
    {
      bdd_dict dict;
      test::timed_vocabulary vocab(dict);
      bdd a = vocab.event("a");
      bdd b = vocab.event("b");
      tgba_explicit_string aut(&dict);
      // T1's condition allows neither a nor b, so both events from S1 go to the sink; from T2 only
      // a stays, while b goes to S0.
      aut.conjoin_condition(aut.append_transition("T1", "T2"), (!a) & (!b));
      aut.conjoin_condition(aut.append_transition("T2", "T2"), a & (!b));
      run_result r = run(&aut, false);
      EXPECT_EQ(r.text, "\nprocess TBA() {\nstate S0, S1, S2;\ninit S1;\n"
                        "trans\n"
                        "    S1  ->  S0 {  sync a?; },\n"
                        "    S1  ->  S0 {  sync b?; },\n"
                        "    S2  ->  S0 {  sync b?; },\n"
                        "    S2  ->  S2 {  sync a?; };\n"
                        "}\n// accepting  states: .\n");
    }

    TEST(tgba2uppaal, unwritable_query_file_is_reported)
    {
      test::timed_example ex;
      scratch_directory dir;
      // A directory in place of the query file makes the write fail; the process text and the
      // stdout sentence are still produced.
      std::filesystem::create_directory("mtlsynthesis.q");
      std::ostringstream os;
      std::string error;
      cout_capture out;
      tgba2uppaal(os, {}, ex.aut.get(), true, nullptr, &error);
      EXPECT_EQ(os.str(), example_process);
      EXPECT_EQ(error, "Is a directory");
      EXPECT_EQ(out.text(), "\nThe accepting state is S2.\n");
    }

    TEST(tgba2uppaal, second_call_rewrites_the_query_file)
    {
      test::timed_example ex;
      scratch_directory dir;
      std::ostringstream os;
      cout_capture out;
      tgba2uppaal(os, {}, ex.aut.get(), true);
      // The second call, with nothing accepting, leaves the file empty, so it is rewritten rather
      // than appended to.
      tgba2uppaal(os, {}, ex.aut.get(), false);
      EXPECT_EQ(file_text("mtlsynthesis.q"), "");
    }

    TEST(tgba2uppaalxml, no_sink_and_no_sentence)
    {
      test::timed_example ex;
      run_result r = run(ex.aut.get(), true, {}, true);
      EXPECT_EQ(r.text, "\n"
                        "process TBA() {\n"
                        "clock x0;\n"
                        "state S1, S2;\n"
                        "init S1;\n"
                        "trans\n"
                        "    S1  ->  S2 {  guard x0<=5;  sync a?;  "
                        "assign x0=0;  },\n"
                        "    S1  ->  S1 {  sync b?; },\n"
                        "    S2  ->  S2 {  sync a?; },\n"
                        "    S2  ->  S2 {  sync b?; };\n"
                        "}\n"
                        "// accepting  states: S2.\n");
      EXPECT_EQ(r.query, "control: A[] A<>TBA.S2\n\n");
      EXPECT_EQ(r.out, "");
    }
  
    TEST(tgba2uppaal_decorator, default_texts)
    {
      auto* d = tgba2uppaal_decorator::shared_instance();
      EXPECT_EQ(d, tgba2uppaal_decorator::shared_instance());
      // Both Uppaal decorators give no state attributes and pass the transition text through
      // unchanged.
      EXPECT_EQ(d->state_attributes(nullptr, nullptr, 1, nullptr, "s", true),
                "");
      EXPECT_EQ(d->transition_attributes(nullptr, nullptr, 1, nullptr, 2,
                                         nullptr, "t"),
                "t");
      auto* x = tgba2uppaalxml_decorator::shared_instance();
      EXPECT_EQ(x->state_attributes(nullptr, nullptr, 1, nullptr, "s", true),
                "");
      EXPECT_EQ(x->transition_attributes(nullptr, nullptr, 1, nullptr, 2,
                                         nullptr, "t"),
                "t");
    }
  }
}
