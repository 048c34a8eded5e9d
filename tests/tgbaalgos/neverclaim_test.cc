#include "tgbaalgos/neverclaim.hh"

#include "support/automata.hh"
#include "support/death.hh"
#include "support/emptiness.hh"
#include "support/formulas.hh"
#include "support/lasso.hh"
#include "tgba/bdddict.hh"
#include "tgba/tgbaexplicit.hh"
#include "support/scratch_directory.hh"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace vesk;
using vesk::test::graph_automaton;
using vesk::test::graph_edge;

namespace
{
  std::string
  claim(const tgba* g, const ltl::formula* f = nullptr, bool comments = false)
  {
    std::ostringstream os;
    write_never_claim(os, g, f, comments);
    return os.str();
  }

  // Propositions a and b, and the acceptance condition f.
  struct vocabulary
  {
    bdd_dict dict;
    int owner;
    bdd a = test::prop_var(dict, "a", &owner);
    bdd b = test::prop_var(dict, "b", &owner);
    bdd f = test::acc_var(dict, "f", &owner);
    ~vocabulary() { dict.release_all_vars_of(&owner); }
  };

  // GF a as one state q with a loop on a that carries f and a plain loop
  // on !a, the accepting one listed first or last.
  std::unique_ptr<tgba_explicit_string>
  gf_a(vocabulary& v, bool accepting_first)
  {
    auto aut = std::make_unique<tgba_explicit_string>(&v.dict);
    aut->adopt_acceptance_conditions(v.f);
    for (bool acc: {accepting_first, !accepting_first})
      {
        explicit_transition& t = aut->append_transition("q", "q");
        aut->conjoin_condition(t, acc ? v.a : !v.a);
        if (acc)
          t.acceptance_conditions = v.f;
      }
    return aut;
  }
}

// Both orders of the transitions of GF a give the claim of its
// state-based form: the a-loop leads to the accepting copy of q, the
// !a-loop to the other one.
TEST(write_never_claim, transitions_that_disagree_on_acceptance)
{
  vocabulary v;
  const char* expected[] = {
    // a-loop first
    "never {\n"
    "accept_init:\n"
    "  if\n"
    "  :: (!(a)) -> goto T0_S2\n"
    "  :: ((a)) -> goto accept_init\n"
    "  fi;\n"
    "T0_S2:\n"
    "  if\n"
    "  :: ((a)) -> goto accept_init\n"
    "  :: (!(a)) -> goto T0_S2\n"
    "  fi;\n"
    "}\n",
    // !a-loop first: the same claim, its transitions in the other order
    "never {\n"
    "accept_init:\n"
    "  if\n"
    "  :: ((a)) -> goto accept_init\n"
    "  :: (!(a)) -> goto T0_S2\n"
    "  fi;\n"
    "T0_S2:\n"
    "  if\n"
    "  :: (!(a)) -> goto T0_S2\n"
    "  :: ((a)) -> goto accept_init\n"
    "  fi;\n"
    "}\n",
  };
  for (bool first: {true, false})
    {
      std::unique_ptr<tgba_explicit_string> aut = gf_a(v, first);
      EXPECT_EQ(claim(aut.get()), expected[first ? 0 : 1]) << first;
    }
}

TEST(write_never_claim, header_comments_and_state_texts)
{
  vocabulary v;
  auto aut = std::make_unique<tgba_explicit_string>(&v.dict);
  aut->adopt_acceptance_conditions(v.f);
  explicit_transition& t1 = aut->append_transition("start", "x\"y");
  aut->conjoin_condition(t1, v.a & !v.b);
  explicit_transition& t2 = aut->append_transition("x\"y", "start");
  aut->conjoin_condition(t2, v.b);
  t2.acceptance_conditions = v.f;
  test::formula_holder f(test::read("G(a -> F b)"));
  EXPECT_EQ(claim(aut.get(), f.get(), true),
            "never { /* G(a => Fb) */\n"
            "T0_init: /* start */\n"
            "  if\n"
            "  :: ((a) && (!(b))) -> goto accept_S2\n"
            "  fi;\n"
            "accept_S2: /* x\"y */\n"
            "  if\n"
            "  :: ((b)) -> goto T0_init\n"
            "  fi;\n"
            "}\n");
}

// Without acceptance conditions every state with a transition is
// accepting.  An accepting true self-loop that is not the initial state
// becomes accept_all; a state without transitions blocks.
TEST(write_never_claim, accept_all_and_dead_ends)
{
  vocabulary v;
  auto aut = std::make_unique<tgba_explicit_string>(&v.dict);
  aut->conjoin_condition(aut->append_transition("i", "all"), v.a);
  aut->conjoin_condition(aut->append_transition("i", "dead"), v.b);
  aut->append_transition("i", "i");
  aut->append_transition("all", "all");
  aut->conjoin_condition(aut->append_transition("all", "i"), v.b);
  EXPECT_EQ(claim(aut.get()),
            "never {\n"
            "accept_init:\n"
            "  if\n"
            "  :: ((a)) -> goto accept_all\n"
            "  :: ((b)) -> goto T0_S3\n"
            "  :: ((1)) -> goto accept_init\n"
            "  fi;\n"
            "T0_S3:\n"
            "  if\n"
            "  :: (0) -> goto T0_S3\n"
            "  fi;\n"
            "accept_all:\n"
            "  skip\n"
            "}\n");
}

// An automaton that answers for its own states: the initial state of a
// one-state sba with a true self-loop is never accept_all.
TEST(write_never_claim, state_based_automaton)
{
  vocabulary v;
  sba_explicit_number aut(&v.dict);
  aut.adopt_acceptance_conditions(v.f);
  explicit_transition& t = aut.append_transition(0, 0);
  t.acceptance_conditions = v.f;
  explicit_transition& u = aut.append_transition(0, 1);
  aut.conjoin_condition(u, v.a);
  EXPECT_EQ(claim(&aut),
            "never {\n"
            "accept_init:\n"
            "  if\n"
            "  :: ((1)) -> goto accept_init\n"
            "  :: ((a)) -> goto T0_S2\n"
            "  fi;\n"
            "T0_S2:\n"
            "  if\n"
            "  :: (0) -> goto T0_S2\n"
            "  fi;\n"
            "}\n");
}

TEST(write_never_claim_death, two_acceptance_conditions)
{
  vocabulary v;
  bdd g = test::acc_var(v.dict, "g", &v.owner);
  graph_automaton aut(&v.dict, 0, {{0, 0}}, (v.f & !g) | (g & !v.f),
                      (!v.f) & !g);
  EXPECT_DEATH(claim(&aut),
               test::failed_assertion(
                 "neverclaim.cc",
                 "g->number_of_acceptance_conditions() <= 1"));
}

namespace
{
  // A Promela model over the global bools a and b that follows the lasso
  // w: its initial values are the first letter, each step sets the next.
  std::string
  lasso_model(const test::lasso_word& w)
  {
    auto letter = [&](std::size_t i) {
      auto value = [&](const char* p) {
        auto j = w.letters[i].find(p);
        return j != w.letters[i].end() && j->second ? "true" : "false";
      };
      return std::string("d_step { a = ") + value("a") + "; b = "
        + value("b") + " }";
    };
    auto initial = [&](const char* p) {
      auto j = w.letters[0].find(p);
      return j != w.letters[0].end() && j->second ? "true" : "false";
    };
    std::string m = std::string("bool a = ") + initial("a") + ", b = "
      + initial("b") + ";\nactive proctype p() {\n";
    for (std::size_t i = 1; i < w.size(); ++i)
      m += "  " + letter(i) + ";\n";
    m += "  do\n  :: ";
    for (std::size_t i = w.loop_start; i < w.size(); ++i)
      m += letter(i) + "; ";
    m += "\n  od\n}\n";
    return m;
  }

  // What Spin says of the claim against the model: "accepts" when it
  // finds an acceptance cycle or the claim's end, "rejects" otherwise, or
  // a reason why it could not run.
  std::string
  spin_verdict(const std::string& model, const std::string& claim_text)
  {
    test::scratch_directory dir;
    {
      std::ofstream out("model.pml");
      out << model << claim_text;
    }
    if (std::system("spin -a model.pml > spin.log 2>&1") != 0)
      return "spin failed:\n" + test::file_text("spin.log");
    if (std::system("cc -DNOREDUCE -o pan pan.c > cc.log 2>&1") != 0)
      return "cc failed:\n" + test::file_text("cc.log");
    std::system("./pan -a > pan.log 2>&1");
    std::string out = test::file_text("pan.log");
    if (out.find(": acceptance cycle") != std::string::npos
        || out.find("end state in claim reached") != std::string::npos)
      return "accepts";
    if (out.find("errors: 0") != std::string::npos)
      return "rejects";
    return "pan failed:\n" + out;
  }

  // A model whose bools start false and then take any values.
  const char free_model[] =
    "bool a = false, b = false;\n"
    "active proctype p() {\n"
    "  do\n"
    "  :: d_step { a = true; b = true }\n"
    "  :: d_step { a = true; b = false }\n"
    "  :: d_step { a = false; b = true }\n"
    "  :: d_step { a = false; b = false }\n"
    "  od\n"
    "}\n";

  // Whether the graph accepts a word whose first letter is !a & !b, the
  // rest being free: a new initial state takes the transitions of the old
  // one that this letter allows.
  bool
  accepts_from_false_letter(bdd_dict* dict, const std::vector<graph_edge>& e,
                            const test::acceptance_set& acc,
                            const bdd& first_letter)
  {
    std::vector<graph_edge> edges = e;
    const int start = 100;
    for (const graph_edge& x: e)
      if (x.src == 0 && (x.cond & first_letter) != bddfalse)
        edges.push_back({start, x.dst, x.cond, x.acc});
    graph_automaton g(dict, start, edges, acc.all, acc.neg);
    return !test::language_is_empty(&g);
  }

  bool
  tools_available()
  {
    return std::system("command -v spin > /dev/null 2>&1") == 0
      && std::system("command -v cc > /dev/null 2>&1") == 0;
  }
}

// Spin, the claim's real consumer, finds an accepting run of the claim
// on a model exactly when the automaton accepts a word of the model: on
// GF a in both orders, and on random automata with zero or one
// acceptance condition, each against lasso words and against a model
// whose bools change freely.
TEST(write_never_claim, spin_agrees_on_lasso_models)
{
  if (!tools_available())
    GTEST_SKIP() << "spin or cc is not installed";
  vocabulary v;
  std::mt19937 gen(1980);
  std::vector<std::string> props{"a", "b"};
  struct trial
  {
    std::unique_ptr<tgba> aut;
    std::string what;
    std::vector<graph_edge> edges = {};
    std::vector<bdd> used = {};
    bool random_lasso = false;
  };
  std::vector<trial> trials;
  trials.push_back({gf_a(v, true), "GF a, accepting loop first"});
  trials.push_back({gf_a(v, false), "GF a, accepting loop last"});
  // Each Spin run compiles a verifier: few, varied trials.
  for (int k = 0; k < 4; ++k)
    {
      std::vector<bdd> used;
      if (k % 2 != 0)
        used.push_back(v.f);
      test::acceptance_set acc(used);
      int n = 1 + gen() % 4;
      std::vector<graph_edge> edges =
        test::random_edges(gen, n, n + gen() % (n + 2), {v.a, v.b}, acc);
      trials.push_back({std::make_unique<graph_automaton>(&v.dict, 0, edges,
                                                          acc.all, acc.neg),
                        "random automaton " + std::to_string(k), edges,
                        used, k < 2});
    }
  int accepted = 0;
  int checked = 0;
  for (const trial& t: trials)
    {
      std::string text = claim(t.aut.get());
      std::vector<test::lasso_word> words;
      if (t.edges.empty())
        {
          // GF a: a never true, then always true.
          words.push_back({{{{"a", false}, {"b", false}}}, 0});
          words.push_back({{{{"a", true}, {"b", false}}}, 0});
        }
      else if (t.random_lasso)
        {
          words.push_back(test::random_word(gen, props));
        }
      for (const test::lasso_word& w: words)
        {
          bool expected = test::accepts(t.aut.get(), w);
          std::string verdict = spin_verdict(lasso_model(w), text);
          EXPECT_EQ(verdict, expected ? "accepts" : "rejects")
            << t.what << " on " << test::describe(w) << "\n" << text;
          accepted += expected;
          ++checked;
        }
      if (t.edges.empty())
        continue;
      bool expected =
        accepts_from_false_letter(&v.dict, t.edges,
                                  test::acceptance_set(t.used),
                                  (!v.a) & !v.b);
      EXPECT_EQ(spin_verdict(free_model, text),
                expected ? "accepts" : "rejects")
        << t.what << " on the free model\n" << text;
      accepted += expected;
      ++checked;
    }
  EXPECT_GT(accepted, 1);
  EXPECT_LT(accepted, checked - 1);
}
