/*
 * Checks the depth-first printers and hooks on fast automata. It covers the text of dotty_dfs, the
 * output of lbtt_dfs captured from standard output, and the "states,transitions" report of
 * stats_dfs, on small hand-built and random automata. A recorder subclass of generic_dfs logs each
 * hook, pinning the order in which states are numbered, expanded and linked, and which states a
 * refusing accepts_state hides. Graphviz texts are also passed to the dot command to check that
 * they parse, which needs dot on the path and a writable /tmp.
 */
#include "fasttgba/fasttgba_product.hh"
#include "fasttgbaalgos/dotty_dfs.hh"
#include "fasttgbaalgos/lbtt_dfs.hh"
#include "fasttgbaalgos/stats_dfs.hh"
#include "support/fast_automata.hh"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace vesk;
using test::counting_automaton;
using test::fast_edge;
using test::fast_tables;

namespace
{
  std::string
  dotty(const fasttgba* a)
  {
    std::ostringstream os;
    dotty_dfs d(a, os);
    d.traverse();
    return os.str();
  }

  std::string
  lbtt(const fasttgba* a)
  {
    // lbtt_dfs writes to standard output, so the output is captured; the inner block destroys the
    // walker before the capture ends.
    testing::internal::CaptureStdout();
    {
      lbtt_dfs l(a);
      l.traverse();
    }
    return testing::internal::GetCapturedStdout();
  }

  std::string
  counts(const fasttgba* a)
  {
    stats_dfs s(a);
    s.traverse();
    return s.report();
  }

  // Graphviz's own parser accepts the text.
  bool
  renders(const std::string& text)
  {
    char path[] = "/tmp/vesk_fast_dotXXXXXX";
    // mkstemp fills in the X's and creates the file; a failure counts as not rendering.
    int fd = mkstemp(path);
    if (fd < 0)
      return false;
    {
      // The stream is closed at the end of the block, before dot reads the file.
      std::ofstream out(path);
      out << text;
    }
    std::string command =
      std::string("dot -Tsvg ") + path + " > /dev/null 2>&1";
    // Output is discarded, and only dot's exit status decides.
    int status = std::system(command.c_str());
    // The file is removed whether or not dot succeeded.
    std::remove(path);
    return status == 0;
  }

  // Records the hooks a walk calls, and refuses the states it is told to.
  class recorder : public generic_dfs
  {
  public:
    recorder(const fasttgba* a, std::vector<int> refused)
      : generic_dfs(a), refused_(std::move(refused))
    {
    }

    bool
    accepts_state(const fasttgba_state* s) override
    {
      // States are refused by the number the counting automaton gave them.
      int n = counting_automaton::number_of(s);
      for (int r : refused_)
        if (r == n)
          return false;
      return true;
    }
    void on_begin() override { log += "begin\n"; }
    void on_end() override { log += "end\n"; }
    void
    on_state(const fasttgba_state* s, int n, fasttgba_succ_iterator*) override
    {
      log += "state " + automaton_->state_to_string(s) + " "
        + std::to_string(n) + "\n";
    }
    void
    on_link(const fasttgba_state*, int in_n, const fasttgba_state*, int out_n,
            const fasttgba_succ_iterator*) override
    {
      log += "link " + std::to_string(in_n) + " " + std::to_string(out_n)
        + "\n";
    }

    std::string log;

  private:
    std::vector<int> refused_;
  };
}

TEST(printers, a_single_true_loop)
{
  fast_tables t(1);
  auto a = test::make_explicit(t, 1, {{1, 1}});
  // An invisible node 0 points at the initial state 1, which carries the true loop.
  EXPECT_EQ(dotty(a.get()), "digraph G {\n"
                            "  0 [label=\"\", style=invis, height=0]\n"
                            "  0 -> 1\n"
                            "  1 [label = \"1\"]\n"
                            "  1 -> 1 [label = \"1\"]\n"
                            "}\n");
  EXPECT_EQ(lbtt(a.get()), "1 0t\n0 1\n0 -1 t\n-1\n");
  // One state, one transition.
  EXPECT_EQ(counts(a.get()), "1,1");
}

TEST(printers, lbtt_marks_and_guards)
{
  struct lbtt_case
  {
    int props;
    int marks;
    std::vector<fast_edge> edges;
    std::string text;
  };
  // Each edge lists its source, its destination, the (proposition, polarity) literals of its
  // guard, and its marks.
  const std::vector<lbtt_case> cases = {
    // Two states, one mark, one proposition.
    {1, 1, {{1, 2, {{0, true}}, {0}}, {2, 2}},
     "2 1t\n0 1\n1 0 -1 p0\n-1\n1 0\n1 -1 t\n-1\n"},
    // Marks in increasing order between the destination and the guard.
    {2, 3, {{1, 1, {{1, false}}, {2, 0}}},
     "1 3t\n0 1\n0 0 2 -1 ! p1\n-1\n"},
    // k literals: k-1 "&" ahead of the literals.
    {3, 0, {{1, 1, {{0, true}, {2, false}}}},
     "1 0t\n0 1\n0 -1  & p0 ! p2\n-1\n"},
    {3, 0, {{1, 1, {{0, true}, {1, true}, {2, false}}}},
     "1 0t\n0 1\n0 -1  &  & p0 p1 ! p2\n-1\n"},
  };
  for (const lbtt_case& c : cases)
    {
      fast_tables t(c.props, c.marks);
      auto a = test::make_explicit(t, 1, c.edges);
      EXPECT_EQ(lbtt(a.get()), c.text);
    }
}

TEST(printers, numbers_at_discovery_and_expansion_last_discovered_first)
{
  fast_tables t;
  // 2 and 3 are discovered from 1; 3 is expanded first and reaches 2 and 4.
  counting_automaton a(t, 1, {{1, 2}, {1, 3}, {3, 2}, {3, 4}, {2, 4}});
  {
    recorder r(&a, {});
    r.traverse();
    // States are numbered when discovered, so 3 is numbered before it is expanded, and the last
    // one discovered is expanded first.
    EXPECT_EQ(r.log, "begin\nstate s1 1\nlink 1 2\nlink 1 3\n"
                     "state s3 3\nlink 3 2\nlink 3 4\n"
                     "state s4 4\nstate s2 2\nlink 2 4\nend\n");
  }
  // The walk must release every state it touched.
  EXPECT_EQ(a.live(), 0);
  // Four reachable states and five transitions.
  EXPECT_EQ(counts(&a), "4,5");
  EXPECT_EQ(a.live(), 0);
}

TEST(printers, refused_states_are_numbered_but_never_reported)
{
  fast_tables t;
  counting_automaton a(t, 1, {{1, 2}, {1, 3}, {3, 2}, {2, 1}});
  {
    recorder r(&a, {2});
    r.traverse();
    // Refusing 2 drops both links into it, yet 3 still gets number 3, because 2 took number 2 on
    // discovery.
    EXPECT_EQ(r.log, "begin\nstate s1 1\nlink 1 3\nstate s3 3\nend\n");
  }
  EXPECT_EQ(a.live(), 0);
  {
    recorder r(&a, {1});
    r.traverse();
    // Refusing the initial state leaves a walk with only its begin and end hooks.
    EXPECT_EQ(r.log, "begin\nend\n");
  }
  EXPECT_EQ(a.live(), 0);
}

TEST(printers, graphviz_texts_are_escaped_and_render)
{
  fast_tables t;
  // Names with a backslash and a quote test the escaping in labels.
  t.add_prop("a\\");
  t.add_prop("q\"x");
  t.accs.register_name("M\\");
  t.accs.register_name("N\"");
  auto a = test::make_explicit(
    t, 1, {{1, 2, {{0, true}, {1, false}}, {0, 1}}, {2, 1, {{1, true}}}});
  std::string text = dotty(a.get());
  // Backslashes and quotes come out escaped, and the marks follow the guard after an escaped
  // newline.
  EXPECT_NE(text.find("  1 -> 2 [label = \"a\\\\ ! q\\\"x \\nAcc { 0[M\\\\] "
                      "1[N\\\"] }\"]\n"),
            std::string::npos)
    << text;
  EXPECT_NE(text.find("  2 -> 1 [label = \"q\\\"x\"]\n"), std::string::npos)
    << text;
  EXPECT_TRUE(renders(text)) << text;

  // Product states carry " -- " in their names.
  fasttgba_product p(a.get(), a.get());
  std::string ptext = dotty(&p);
  EXPECT_NE(ptext.find("  1 [label = \"1 -- 1\"]\n"), std::string::npos);
  EXPECT_TRUE(renders(ptext)) << ptext;
}

TEST(printers, random_automata_render_and_count_like_a_plain_walk)
{
  std::mt19937 gen(5);
  for (int round = 0; round < 20; ++round)
    {
      // Three propositions and zero to three marks per round.
      fast_tables t(3, gen() % 4);
      int n = 1 + gen() % 10;
      auto a = test::make_explicit(t, 0,
                                   test::random_edges(gen, n, 3, t.accs.size(),
                                                      0.3));
      // An independent exploration supplies the expected state and transition counts.
      test::explored_graph g = test::explore_graph(*a);
      std::size_t transitions = 0;
      for (const auto& arcs : g.arcs)
        transitions += arcs.size();
      EXPECT_EQ(counts(a.get()), std::to_string(g.arcs.size()) + ","
                                   + std::to_string(transitions));
      // Only the first five rounds call dot.
      if (round < 5)
        {
          EXPECT_TRUE(renders(dotty(a.get())));
        }
    }
}
