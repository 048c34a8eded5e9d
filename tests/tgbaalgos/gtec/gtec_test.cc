#include "tgbaalgos/gtec/gtec.hh"

#include "support/automata.hh"
#include "ltlvisit/tostring.hh"
#include "support/emptiness.hh"
#include "support/lasso.hh"
#include "tgba/bdddict.hh"
#include "tgba/tgbaproduct.hh"
#include "tgba/tgbatba.hh"
#include "tgbaalgos/ltl2tgba_fm.hh"
#include "tgbaalgos/gtec/ce.hh"
#include "tgbaalgos/gtec/status.hh"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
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
  using vars = test::emptiness_vars;

  option_values
  parse_options(const char* text)
  {
    option_values o;
    EXPECT_EQ(o.parse_text(text), nullptr);
    return o;
  }

  unsigned
  stat(const emptiness_check& c, const char* name)
  {
    std::optional<unsigned> v = c.get_statistics()->get(name);
    EXPECT_TRUE(v.has_value()) << name;
    return v.value_or(0);
  }

  // The number the check's heap gives the state numbered n in the graph.
  int
  heap_number(const emptiness_check& c, int n)
  {
    auto& cc = dynamic_cast<const couvreur99_check&>(c);
    std::unique_ptr<numbered_state_heap_const_iterator> i(
      cc.get_status()->h->iterator());
    for (i->first(); !i->done(); i->next())
      if (graph_automaton::number_of(i->get_state()) == n)
        return i->get_index();
    return 0;
  }

  // The text with every pointer value (0x and hex digits) replaced by P.
  std::string
  masked_pointers(const std::string& text)
  {
    std::string res;
    for (std::size_t i = 0; i < text.size();)
      {
        if (text.compare(i, 2, "0x") != 0)
          {
            res += text[i++];
            continue;
          }
        res += 'P';
        i += 2;
        while (i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])))
          ++i;
      }
    return res;
  }

  // The option texts of every combination: the plain check with and
  // without "poprem", and the shy one with every choice of its options.
  std::vector<std::string>
  all_option_texts()
  {
    std::vector<std::string> res{"poprem", "!poprem"};
    for (int bits = 0; bits < 16; ++bits)
      {
        std::string t = "shy";
        t += bits & 1 ? " poprem" : " !poprem";
        t += bits & 2 ? " group" : " !group";
        t += bits & 4 ? " group2" : " !group2";
        t += bits & 8 ? " onepass" : " !onepass";
        res.push_back(t);
      }
    return res;
  }

  // The same text without its "poprem" item.
  std::string
  without_poprem(std::string t)
  {
    for (const char* item: {" !poprem", " poprem", "!poprem", "poprem"})
      if (auto i = t.find(item); i != std::string::npos)
        return t.erase(i, std::string(item).size());
    return t;
  }
}

namespace
{
  // The propositions a and b and the acceptance conditions p, q and r of
  // the random automata, and every option text of the checks.
  struct random_vocabulary
  {
    bdd_dict dict;
    int owner = 0;
    std::vector<bdd> props;
    std::vector<bdd> acc_vars;
    std::vector<std::string> texts = all_option_texts();

    random_vocabulary()
    {
      for (const char* name: {"a", "b"})
        props.push_back(test::prop_var(dict, name, &owner));
      for (const char* name: {"p", "q", "r"})
        acc_vars.push_back(test::acc_var(dict, name, &owner));
    }

    ~random_vocabulary() { dict.release_all_vars_of(&owner); }
  };
}

// On random automata with 0 to 3 acceptance conditions, explicit and
// allocating a state per query, every variant agrees with the brute-force
// test; every run is an accepting run of the automaton and its automaton
// is not empty; "poprem" changes neither the states stored nor the
// components removed; on an empty language the plain check removes every
// component and the shy one all but the initial one; and every state is
// given back once the run, the result and the check are gone.
TEST(couvreur99, agrees_with_brute_force_on_random_automata)
{
  std::mt19937 gen(1999);
  random_vocabulary v;
  int non_empty = 0;
  for (int round = 0; round < 150; ++round)
    {
      std::vector<bdd> used(v.acc_vars.begin(),
                            v.acc_vars.begin() + gen() % 4);
      test::acceptance_set acc(used);
      int n = 1 + gen() % 7;
      std::vector<graph_edge> edges =
        test::random_edges(gen, n, gen() % (2 * n + 3), v.props, acc);
      graph_automaton g(&v.dict, 0, edges, acc.all, acc.neg);
      std::unique_ptr<tgba_explicit_number> e =
        test::explicit_graph_of(&v.dict, 0, edges, acc);
      bool empty;
      std::size_t components;
      {
        test::reachable_graph r(&g);
        components = r.component_count();
        empty = test::language_is_empty(&g);
      }
      ASSERT_EQ(test::language_is_empty(e.get()), empty) << round;
      non_empty += !empty;
      for (const tgba* t: {static_cast<const tgba*>(&g),
                           static_cast<const tgba*>(e.get())})
        {
          std::map<std::string, std::pair<unsigned, unsigned>> by_variant;
          for (const std::string& text: v.texts)
            {
              std::string what = std::to_string(round) + " " + text;
              std::unique_ptr<emptiness_check> c(
                new_couvreur99_check(t, parse_options(text.c_str())));
              std::unique_ptr<emptiness_check_result> res(c->check());
              ASSERT_EQ(res == nullptr, empty) << what;
              unsigned states = stat(*c, "states");
              unsigned removed = stat(*c, "removed components");
              auto [i, fresh] = by_variant.emplace(without_poprem(text),
                                                   std::pair(states, removed));
              if (!fresh)
                {
                  EXPECT_EQ(i->second.first, states) << what;
                  EXPECT_EQ(i->second.second, removed) << what;
                }
              if (empty)
                {
                  bool shy = text.rfind("shy", 0) == 0;
                  EXPECT_EQ(removed + shy, components) << what;
                  continue;
                }
              std::unique_ptr<tgba_run> run(res->accepting_run());
              ASSERT_EQ(test::run_defect(t, run.get()), "") << what;
              std::unique_ptr<tgba_explicit_string> ra(
                run_to_automaton(t, run.get()));
              EXPECT_FALSE(test::language_is_empty(ra.get())) << what;
              EXPECT_LE(*res->get_statistics()->get("search space states"),
                        states)
                << what;
            }
        }
      ASSERT_EQ(g.live(), 0) << round;
    }
  // Both answers were tried often enough.
  EXPECT_GT(non_empty, 30);
  EXPECT_LT(non_empty, 120);
}

// On synchronised products of two random automata, one allocating a state
// per query and one explicit, on either side, whose acceptance conditions
// overlap now and then: every variant agrees with the brute-force test on
// the product, every run is an accepting run of the product, and every
// state of the operands is given back once all is deleted.
TEST(couvreur99, agrees_with_brute_force_on_products)
{
  std::mt19937 gen(3105);
  random_vocabulary v;
  int non_empty = 0;
  const int rounds = 120;
  for (int round = 0; round < rounds; ++round)
    {
      auto draw = [&](std::size_t first) {
        std::size_t count = gen() % 3;
        std::vector<bdd> used(v.acc_vars.begin() + first,
                              v.acc_vars.begin() + first + count);
        test::acceptance_set acc(used);
        int n = 1 + gen() % 5;
        return std::pair(acc, test::random_edges(gen, n, gen() % (2 * n + 3),
                                                 v.props, acc));
      };
      auto [g_acc, g_edges] = draw(0);
      auto [e_acc, e_edges] = draw(gen() % 2);
      graph_automaton g(&v.dict, 0, g_edges, g_acc.all, g_acc.neg);
      std::unique_ptr<tgba_explicit_number> e =
        test::explicit_graph_of(&v.dict, 0, e_edges, e_acc);
      bool graph_left = gen() % 2;
      const tgba* left = graph_left ? static_cast<const tgba*>(&g) : e.get();
      const tgba* right = graph_left ? static_cast<const tgba*>(e.get()) : &g;
      {
        tgba_product product(left, right);
        bool empty = test::language_is_empty(&product);
        non_empty += !empty;
        for (const std::string& text: v.texts)
          {
            std::string what = std::to_string(round) + " " + text;
            std::unique_ptr<emptiness_check> c(
              new_couvreur99_check(&product, parse_options(text.c_str())));
            std::unique_ptr<emptiness_check_result> res(c->check());
            ASSERT_EQ(res == nullptr, empty) << what;
            if (empty)
              continue;
            std::unique_ptr<tgba_run> run(res->accepting_run());
            ASSERT_EQ(test::run_defect(&product, run.get()), "") << what;
          }
      }
      ASSERT_EQ(g.live(), 0) << round;
    }
  // Both answers were tried often enough.
  EXPECT_GT(non_empty, rounds / 8);
  EXPECT_LT(non_empty, rounds * 7 / 8);
}

namespace
{
  struct check_case
  {
    const char* name;
    std::vector<graph_edge> (*edges)(const vars&);
    bool with_acceptance;
    bool empty;
    // "states", "transitions" and "removed components" of the plain check.
    unsigned states;
    unsigned transitions;
    unsigned removed;
    // "transitions" without "poprem": removing a component walks it again.
    unsigned walked_transitions;
  };
}

TEST(couvreur99_check, edge_cases)
{
  std::vector<check_case> cases{
    {"self-loop with every condition",
     [](const vars& v) {
       return std::vector<graph_edge>{{0, 0, v.a, v.all}, {0, 1, v.a}};
     },
     true, false, 1, 1, 0, 1},
    {"a cycle without acceptance conditions",
     [](const vars& v) {
       return std::vector<graph_edge>{{0, 1, v.a}, {1, 2, v.b}, {2, 1}};
     },
     false, false, 3, 3, 0, 3},
    {"no cycle",
     [](const vars& v) {
       return std::vector<graph_edge>{{0, 1, v.a}, {0, 2}, {1, 2}};
     },
     false, true, 3, 3, 3, 6},
    {"partial cycle, then an accepting one",
     [](const vars& v) {
       return std::vector<graph_edge>{{0, 1}, {1, 1, v.a, v.mf},
                                      {0, 2}, {2, 3, bddtrue, v.mf},
                                      {3, 2, bddtrue, v.mg}};
     },
     true, false, 4, 5, 1, 6},
  };
  for (const check_case& c: cases)
    for (const char* text: {"", "poprem=0"})
      {
        vars v;
        bdd all = c.with_acceptance ? v.all : bddfalse;
        bdd neg = c.with_acceptance ? v.neg : bddtrue;
        graph_automaton aut(&v.dict, 0, c.edges(v), all, neg);
        {
          std::unique_ptr<emptiness_check> chk(
            new_couvreur99_check(&aut, parse_options(text)));
          std::unique_ptr<emptiness_check_result> r(chk->check());
          EXPECT_EQ(r == nullptr, c.empty) << c.name;
          EXPECT_EQ(stat(*chk, "states"), c.states) << c.name;
          EXPECT_EQ(stat(*chk, "removed components"), c.removed) << c.name;
          EXPECT_EQ(stat(*chk, "transitions"),
                    *text == 0 ? c.transitions : c.walked_transitions)
            << c.name << " " << text;
          if (c.empty)
            {
              for (unsigned k = 0; k < c.states; ++k)
                EXPECT_EQ(heap_number(*chk, k), -1) << c.name;
            }
          else
            {
              EXPECT_EQ(heap_number(*chk, 0), 1) << c.name;
            }
        }
        EXPECT_EQ(aut.live(), 0) << c.name;
      }
}

TEST(couvreur99_check, statistics_and_their_listing)
{
  vars v;
  graph_automaton aut(&v.dict, 0, {{0, 1}, {1, 2}, {1, 0}, {2, 2}},
                      v.mf, !v.f);
  couvreur99_check chk(&aut, option_values(),
                       numbered_state_heap_hash_map_factory::shared_instance());
  EXPECT_EQ(chk.check(), nullptr);
  std::vector<std::string> names;
  for (auto& [name, g]: chk.get_statistics()->statistic_getters)
    names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"max. depth",
                                              "removed components", "states",
                                              "transitions", "vmsize"}));
  EXPECT_GT(stat(chk, "vmsize"), 0u);
  EXPECT_EQ(stat(chk, "removed components"), 2u);
  std::ostringstream os;
  chk.write_statistics(os);
  // At most the three states were on the stack, or two of them and a
  // state recorded for its component.
  EXPECT_EQ(os.str(), "3 unique states visited\n"
                      "0 strongly connected components in search stack\n"
                      "4 transitions explored\n"
                      "3 items max in DFS search stack\n");
  EXPECT_EQ(aut.live(), 3);
}

namespace
{
  // The shy check with its flags in view.
  class shy_probe : public couvreur99_check_shy
  {
  public:
    shy_probe(const tgba* a, const char* text)
      : couvreur99_check_shy(
          a, parse_options(text),
          numbered_state_heap_hash_map_factory::shared_instance())
    {
    }

    bool group() const { return group_; }
    bool group2() const { return group2_; }
    bool onepass() const { return onepass_; }
  };
}

TEST(couvreur99_check_shy, options)
{
  vars v;
  graph_automaton aut(&v.dict, 0, {{0, 0}});
  struct flags
  {
    const char* text;
    bool group, group2, onepass;
  };
  for (flags f: {flags{"", true, false, false},
                 flags{"!group", false, false, false},
                 flags{"!group group2", true, true, false},
                 flags{"onepass", true, false, true}})
    {
      shy_probe p(&aut, f.text);
      EXPECT_EQ(p.group(), f.group) << f.text;
      EXPECT_EQ(p.group2(), f.group2) << f.text;
      EXPECT_EQ(p.onepass(), f.onepass) << f.text;
    }
  option_values shy = parse_options("shy");
  std::unique_ptr<emptiness_check> s(new_couvreur99_check(&aut, shy));
  EXPECT_NE(dynamic_cast<couvreur99_check_shy*>(s.get()), nullptr);
  std::unique_ptr<emptiness_check> p(new_couvreur99_check(&aut));
  EXPECT_EQ(dynamic_cast<couvreur99_check_shy*>(p.get()), nullptr);
}

// The first pass meets the accepting self-loop before the new state listed
// ahead of it; with "onepass" the new state is explored first, numbered 3
// after the initial state's 2.
TEST(couvreur99_check_shy, first_pass_prefers_known_successors)
{
  vars v;
  graph_automaton aut(&v.dict, 0,
                      {{0, 1}, {0, 0, bddtrue, v.all}, {1, 0}}, v.all, v.neg);
  for (const char* text: {"shy", "shy onepass"})
    {
      bool onepass = std::string(text).find("onepass") != std::string::npos;
      std::unique_ptr<emptiness_check> c(new_couvreur99_check(&aut,
                                                              parse_options(text)));
      EXPECT_EQ(heap_number(*c, 0), 2) << text;
      std::unique_ptr<emptiness_check_result> r(c->check());
      ASSERT_NE(r, nullptr) << text;
      EXPECT_EQ(stat(*c, "states"), onepass ? 2u : 1u) << text;
      if (onepass)
        {
          EXPECT_EQ(heap_number(*c, 1), 3) << text;
        }
      std::unique_ptr<tgba_run> run(r->accepting_run());
      EXPECT_EQ(test::run_defect(&aut, run.get()), "") << text;
    }
  EXPECT_EQ(aut.live(), 0);
}

// 0 queues 1 (an accepting self-loop) and 2; 2 closes a cycle back to 0
// and queues 3, whose three successors lead nowhere.  The first pass
// explores 2, merges it with 0 and folds its queue into 0's: after 1, or
// before it with "group2", which then finds the self-loop at once.
// Without "group" the item of 2 stays on the stack, which shows in the
// depth when folded items do not go to the rem lists.
TEST(couvreur99_check_shy, options_shape_the_search)
{
  vars v;
  graph_automaton aut(&v.dict, 0,
                      {{0, 1}, {0, 2}, {2, 0}, {2, 3}, {1, 1, bddtrue, v.mf},
                       {3, 4}, {3, 5}, {3, 6}},
                      v.mf, !v.f);
  struct expected
  {
    const char* text;
    unsigned states, max_depth;
    // The number of state 1 in the heap.
    int one;
  };
  for (expected e: {expected{"shy", 7, 7, 8},
                    expected{"shy group2", 3, 5, 4},
                    expected{"shy !group group2", 3, 5, 4},
                    expected{"shy !group", 7, 7, 8},
                    expected{"shy !poprem", 7, 6, 8},
                    expected{"shy !poprem !group", 7, 7, 8},
                    expected{"shy onepass", 2, 4, 3}})
    {
      std::unique_ptr<emptiness_check> c(
        new_couvreur99_check(&aut, parse_options(e.text)));
      std::unique_ptr<emptiness_check_result> r(c->check());
      ASSERT_NE(r, nullptr) << e.text;
      EXPECT_EQ(stat(*c, "states"), e.states) << e.text;
      EXPECT_EQ(stat(*c, "max. depth"), e.max_depth) << e.text;
      EXPECT_EQ(heap_number(*c, 1), e.one) << e.text;
      std::unique_ptr<tgba_run> run(r->accepting_run());
      EXPECT_EQ(test::run_defect(&aut, run.get()), "") << e.text;
    }
  EXPECT_EQ(aut.live(), 0);
}

TEST(couvreur99_check_shy, removes_all_but_the_initial_component)
{
  vars v;
  graph_automaton aut(&v.dict, 0, {{0, 1}, {1, 0}, {1, 2}, {2, 3}},
                      v.mf, !v.f);
  std::unique_ptr<emptiness_check> plain(new_couvreur99_check(&aut));
  std::unique_ptr<emptiness_check> shy(new_couvreur99_check(&aut,
                                                            parse_options("shy")));
  EXPECT_EQ(plain->check(), nullptr);
  EXPECT_EQ(shy->check(), nullptr);
  EXPECT_EQ(stat(*plain, "removed components"), 3u);
  EXPECT_EQ(stat(*shy, "removed components"), 2u);
  EXPECT_EQ(stat(*shy, "states"), 4u);
  std::ostringstream os;
  shy->write_statistics(os);
  EXPECT_EQ(os.str(),
            "4 unique states visited\n"
            "1 strongly connected components in search stack\n"
            "4 transitions explored\n"
            "4 items max in DFS search stack\n");
}

// Deleting a shy check before its search gives back the successors its
// constructor queued.
TEST(couvreur99_check_shy, deleted_unused)
{
  vars v;
  graph_automaton aut(&v.dict, 0, {{0, 1}, {0, 2}, {0, 0}});
  for (const char* text: {"shy", "shy !poprem"})
    {
      std::unique_ptr<emptiness_check> c(new_couvreur99_check(&aut,
                                                              parse_options(text)));
      EXPECT_EQ(aut.live(), 4);
    }
  EXPECT_EQ(aut.live(), 0);
}

TEST(couvreur99_check_shy, queue_listing)
{
  vars v;
  graph_automaton aut(&v.dict, 0, {{0, 1}, {0, 2}});
  shy_probe p(&aut, "");
  std::ostringstream os;
  p.dump_queue(os);
  EXPECT_EQ(masked_pointers(os.str()),
            "--- TODO ---\n#1 s:P n:2 q:{P, P}\n");
}

namespace
{
  // A lasso word that follows the run: each letter satisfies the label of
  // its step (propositions the label leaves open are false).
  test::lasso_word
  word_of(const tgba_run& run, const std::vector<std::string>& props,
          const bdd_dict& dict)
  {
    test::lasso_word w;
    auto letter = [&](const bdd& label) {
      bdd cube = bdd_satone(label);
      std::map<std::string, bool> l;
      for (const std::string& p: props)
        {
          bdd v = test::literal(dict, p);
          l[p] = (cube & !v) == bddfalse;
        }
      return l;
    };
    for (const tgba_run::step& st: run.prefix)
      w.letters.push_back(letter(st.label));
    for (const tgba_run::step& st: run.cycle)
      w.letters.push_back(letter(st.label));
    w.loop_start = run.prefix.size();
    return w;
  }
}

// Translated formulas and their degeneralizations: the checks agree with
// the brute-force test on each, and the word of every accepting run
// satisfies the formula.
TEST(couvreur99, runs_of_translated_formulas_satisfy_them)
{
  std::mt19937 gen(4117);
  const std::vector<std::string> props{"a", "b"};
  bdd_dict dict;
  int satisfiable = 0;
  for (int round = 0; round < 150; ++round)
    {
      test::formula_holder f(test::random_formula(gen, 4, props));
      std::string text = ltl::formula_text(f.get());
      // Every proposition gets a variable, also those f does not use.
      int keep;
      for (const std::string& p: props)
        test::prop_var(dict, p, &keep);
      std::unique_ptr<tgba_explicit_formula> aut(
        ltl2tgba_fm(f.get(), &dict, true, true, false, false, nullptr, 0));
      tgba_tba_proxy tba(aut.get());
      tgba_sba_proxy sba(aut.get());
      bool empty = test::language_is_empty(aut.get());
      satisfiable += !empty;
      for (const tgba* t: {static_cast<const tgba*>(aut.get()),
                           static_cast<const tgba*>(&tba),
                           static_cast<const tgba*>(&sba)})
        for (const char* options: {"", "shy"})
          {
            std::unique_ptr<emptiness_check> c(
              new_couvreur99_check(t, parse_options(options)));
            std::unique_ptr<emptiness_check_result> r(c->check());
            ASSERT_EQ(r == nullptr, empty) << text << " " << options;
            if (!r)
              continue;
            std::unique_ptr<tgba_run> run(r->accepting_run());
            ASSERT_EQ(test::run_defect(t, run.get()), "") << text;
            test::lasso_word w = word_of(*run, props, dict);
            EXPECT_TRUE(test::evaluate(f.get(), w)[0])
              << text << " " << options;
          }
      dict.release_all_vars_of(&keep);
    }
  EXPECT_GT(satisfiable, 40);
  EXPECT_LT(satisfiable, 135);
}
