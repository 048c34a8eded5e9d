#include "random_inputs.hh"
#include "ltlvisit/tostring.hh"
#include "support/automata.hh"
#include "support/death.hh"
#include "support/formula_reader.hh"
#include "support/lasso.hh"
#include "tgba/tgbaexplicit.hh"
#include "tgba/tgbatba.hh"
#include "tgbaalgos/isdet.hh"
#include "tgbaalgos/ltl2tgba_fm.hh"
#include "tgbaalgos/powerset.hh"
#include "tgbaalgos/scc.hh"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace vesk;
using test::graph_automaton;
using test::graph_edge;

namespace
{
  using text_set = std::set<std::string>;

  // The texts of the states of aut reached by reading the letters from
  // its initial state, by direct simulation.
  text_set
  simulate(const tgba* aut, const std::vector<bdd>& word)
  {
    test::automaton_walk w = test::walk(aut);
    std::set<std::size_t> cur{0};
    for (const bdd& letter : word)
      {
        std::set<std::size_t> next;
        for (const test::edge& e : w.edges)
          if (cur.count(w.index_of(e.source)) && (e.cond & letter) != bddfalse)
            next.insert(w.index_of(e.dest));
        cur = next;
      }
    text_set res;
    for (std::size_t i : cur)
      res.insert(aut->state_to_string(w.states[i]));
    return res;
  }

  // The subset reached in the subset automaton det, or the empty set when
  // it has no transition for some letter.
  text_set
  follow(const tgba* aut, const tgba_explicit_number* det, const subset_map& m,
         const std::vector<bdd>& word)
  {
    const state* cur = det->initial_state();
    for (const bdd& letter : word)
      {
        const state* next = nullptr;
        std::unique_ptr<tgba_succ_iterator> it(det->successors(cur));
        for (it->to_first(); !it->done(); it->to_next())
          if ((it->transition_condition() & letter) != bddfalse)
            {
              EXPECT_EQ(next, nullptr) << "two transitions read one letter";
              next = it->destination();
            }
        if (!next)
          return {};
        cur = next;
      }
    text_set res;
    for (const state* s : m.subsets.at(det->get_label(cur)))
      res.insert(aut->state_to_string(s));
    return res;
  }

  std::vector<bdd>
  random_letters(std::mt19937& gen, bdd a, bdd b)
  {
    std::vector<bdd> res(gen() % 8);
    for (bdd& l : res)
      l = (gen() % 2 ? a : !a) & (gen() % 2 ? b : !b);
    return res;
  }

  // The construction asks every automaton for the variables of its
  // states, and an automaton remembers the last state asked about: that
  // one copy is given back only when the automaton goes.
  constexpr int cached = 1;

  struct owned_vars
  {
    explicit owned_vars(bdd_dict& d) : dict(d) {}
    ~owned_vars() { dict.release_all_vars_of(&owner); }
    bdd var(const std::string& n) { return test::prop_var(dict, n, &owner); }
    bdd acc(const std::string& n) { return test::acc_var(dict, n, &owner); }
    bdd_dict& dict;
    int owner;
  };
}

TEST(powerset, random_words_reach_the_simulated_subset)
{
  bdd_dict dict;
  test::ab_props props;
  owned_vars v(dict);
  bdd a = v.var("a");
  bdd b = v.var("b");
  std::mt19937 gen(13);
  for (unsigned seed = 0; seed < 24; ++seed)
    {
      auto in = test::random_input(dict, props, seed, 2 + seed % 6,
                                   0.1f + 0.1f * (seed % 4), 0);
      auto g = test::as_graph(in.get());
      for (const tgba* aut : {static_cast<const tgba*>(in.get()),
                              static_cast<const tgba*>(g.get())})
        for (bool merge : {false, true})
          {
            subset_map m;
            std::unique_ptr<tgba_explicit_number> det(
              subset_construction(aut, m, merge));
            EXPECT_TRUE(is_deterministic_automaton(det.get()));
            EXPECT_EQ(det->number_of_acceptance_conditions(), 0u);
            for (int i = 0; i < 30; ++i)
              {
                std::vector<bdd> word = random_letters(gen, a, b);
                EXPECT_EQ(follow(aut, det.get(), m, word), simulate(aut, word))
                  << "seed " << seed << " merge " << merge;
              }
          }
      EXPECT_EQ(g->live(), cached) << seed;
    }
}

TEST(powerset, subsets_are_numbered_in_queue_and_letter_order)
{
  // 0 -a-> 1, 0 -!a-> 2, 1 -true-> {1, 2}, 2 -a-> 0.  Letters come out
  // with the unconstrained variables positive: a before !a.
  bdd_dict dict;
  owned_vars v(dict);
  bdd a = v.var("a");
  graph_automaton g(&dict, 0,
                    {{0, 1, a}, {0, 2, !a}, {1, 1}, {1, 2}, {2, 0, a}});
  subset_map m;
  std::unique_ptr<tgba_explicit_number> det(subset_construction(&g, m, false));
  std::vector<std::vector<int>> subsets;
  for (auto& [n, s] : m.subsets)
    {
      EXPECT_EQ(n, static_cast<int>(subsets.size()) + 1);
      std::vector<int> numbers;
      for (const state* x : s)
        numbers.push_back(graph_automaton::number_of(x));
      subsets.push_back(numbers);
    }
  EXPECT_EQ(subsets, (std::vector<std::vector<int>>{
                       {0}, {1}, {2}, {1, 2}, {0, 1, 2}}));
  EXPECT_EQ(m.canonical_states.size(), 3u);
  // Label 2 ({1}) reads true: one letter, no variable.
  const state* s2 = det->intern_state(2);
  ASSERT_EQ(dynamic_cast<const state_explicit_number*>(s2)->transitions().size(),
            1u);
}

TEST(powerset, small_inputs)
{
  bdd_dict dict;
  owned_vars v(dict);
  bdd a = v.var("a");
  struct small_case
  {
    const char* name;
    std::vector<graph_edge> edges;
    bool merge;
    // Conditions of the transitions of label 1, all back to label 1.
    std::vector<bdd> loops;
  };
  const small_case cases[] = {
    {"two_loops_apart", {{0, 0, a}, {0, 0, !a}}, false, {a, !a}},
    {"two_loops_merged", {{0, 0, a}, {0, 0, !a}}, true, {bddtrue}},
    {"one_loop", {{0, 0, a}}, false, {a}},
  };
  for (const small_case& c : cases)
    {
      graph_automaton g(&dict, 0, c.edges);
      {
        subset_map m;
        std::unique_ptr<tgba_explicit_number> det(
          subset_construction(&g, m, c.merge));
        EXPECT_EQ(det->state_count(), 1u) << c.name;
        test::automaton_walk w = test::walk(det.get());
        std::vector<bdd> loops;
        for (const test::edge& e : w.edges)
          loops.push_back(e.cond);
        EXPECT_EQ(loops, c.loops) << c.name;
      }
      EXPECT_EQ(g.live(), cached) << c.name;
    }
  // No transition at all: no state, but the initial subset is numbered.
  graph_automaton g(&dict, 0, {});
  {
    subset_map m;
    std::unique_ptr<tgba_explicit_number> det(subset_construction(&g, m, true));
    EXPECT_EQ(det->state_count(), 0u);
    ASSERT_EQ(m.subsets.size(), 1u);
    EXPECT_EQ(m.subsets.at(1).size(), 1u);
  }
  EXPECT_EQ(g.live(), cached);
}

TEST(powerset, nth_letter_from_the_end_needs_every_subset)
{
  // 0 loops on everything and guesses on a; then n - 1 steps on true.
  bdd_dict dict;
  owned_vars v(dict);
  bdd a = v.var("a");
  for (int n = 1; n <= 6; ++n)
    {
      std::vector<graph_edge> edges{{0, 0}, {0, 1, a}};
      for (int i = 1; i < n; ++i)
        edges.push_back({i, i + 1});
      graph_automaton g(&dict, 0, edges);
      std::unique_ptr<tgba_explicit_number> det(subset_construction(&g));
      EXPECT_EQ(det->state_count(), std::size_t{1} << n) << n;
      EXPECT_TRUE(is_deterministic_automaton(det.get()));
      EXPECT_EQ(g.live(), cached);
    }
}

namespace
{
  // A transition of an input automaton between numbered states.
  struct numbered_edge
  {
    int src;
    int dst;
    bdd cond;
    bool accepting;
  };

  std::vector<numbered_edge>
  numbered_edges(const graph_automaton& g)
  {
    std::vector<numbered_edge> res;
    test::automaton_walk w = test::walk(&g);
    for (const test::edge& e : w.edges)
      res.push_back({graph_automaton::number_of(e.source),
                     graph_automaton::number_of(e.dest), e.cond,
                     static_cast<bool>(e.acc != bddfalse)});
    return res;
  }

  // The elementary cycles of the walked graph, each as the indices of its
  // edges from its smallest vertex on; parallel edges make distinct
  // cycles.  False when there are more than limit.
  bool
  elementary_cycles(const test::automaton_walk& w, std::size_t limit,
                    std::vector<std::vector<std::size_t>>& out)
  {
    std::size_t n = w.states.size();
    std::vector<std::size_t> dst;
    std::vector<std::vector<std::size_t>> leaving(n);
    for (std::size_t e = 0; e < w.edges.size(); ++e)
      {
        leaving[w.index_of(w.edges[e].source)].push_back(e);
        dst.push_back(w.index_of(w.edges[e].dest));
      }
    for (std::size_t v = 0; v < n; ++v)
      {
        std::vector<bool> on_path(n, false);
        std::vector<std::size_t> path;
        std::function<bool(std::size_t)> extend = [&](std::size_t x) {
          on_path[x] = true;
          for (std::size_t e : leaving[x])
            {
              std::size_t y = dst[e];
              path.push_back(e);
              if (y == v)
                out.push_back(path);
              else if (y > v && !on_path[y] && !extend(y))
                return false;
              path.pop_back();
              if (out.size() > limit)
                return false;
            }
          on_path[x] = false;
          return true;
        };
        if (!extend(v))
          return false;
      }
    return true;
  }

  // Whether the input, started in one of from, has a run on the word that
  // repeats letters for ever and passes an accepting edge infinitely
  // often: some accepting edge of the product with the word's positions
  // is reachable and lies on a cycle.
  bool
  accepts_repeated(const std::vector<numbered_edge>& input, int states,
                   const std::vector<int>& from,
                   const std::vector<bdd>& letters)
  {
    int len = static_cast<int>(letters.size());
    struct arc
    {
      int to;
      bool accepting;
    };
    std::vector<std::vector<arc>> out(states * len);
    for (const numbered_edge& e : input)
      for (int k = 0; k < len; ++k)
        if ((letters[k] & e.cond) != bddfalse)
          out[e.src * len + k].push_back(
            {e.dst * len + (k + 1) % len, e.accepting});
    auto reach_from = [&](std::vector<int> todo) {
      std::vector<bool> seen(out.size(), false);
      for (int x : todo)
        seen[x] = true;
      while (!todo.empty())
        {
          int x = todo.back();
          todo.pop_back();
          for (const arc& a : out[x])
            if (!seen[a.to])
              {
                seen[a.to] = true;
                todo.push_back(a.to);
              }
        }
      return seen;
    };
    std::vector<int> starts;
    for (int s : from)
      starts.push_back(s * len);
    std::vector<bool> reachable = reach_from(starts);
    for (std::size_t x = 0; x < out.size(); ++x)
      if (reachable[x])
        for (const arc& a : out[x])
          if (a.accepting && reach_from({a.to})[x])
            return true;
    return false;
  }

  // What determinize_tba_checked gave back; a new automaton is deleted
  // with this object.
  enum class outcome
  {
    none,
    input,
    fresh
  };

  struct checked_result
  {
    checked_result(const tgba* res, const tgba* in) : r(res), input(in) {}
    checked_result(const checked_result&) = delete;
    ~checked_result()
    {
      if (r != input)
        delete r;
    }

    outcome
    kind() const
    {
      if (!r)
        return outcome::none;
      return r == input ? outcome::input : outcome::fresh;
    }

    const tgba* r;
    const tgba* input;
  };

  std::unique_ptr<tgba_explicit_formula>
  translate_negation(const ltl::formula* f, bdd_dict& dict)
  {
    test::formula_holder not_f(
      ltl::unop::intern(ltl::unop::Not, f->share()));
    return std::unique_ptr<tgba_explicit_formula>(
      ltl2tgba_fm(not_f.get(), &dict));
  }

  // Random lasso words on which aut and f disagree (out of count).
  int
  disagreements_with(std::mt19937& gen, const tgba* aut, const ltl::formula* f,
                     int count, const std::vector<std::string>& props)
  {
    return test::compare_on_random_words(
             gen, aut, count,
             [&](const test::lasso_word& w) -> bool {
               return test::evaluate(f, w)[0];
             },
             props)
      .disagreements;
  }
}

TEST(determinize_tba, accepting_transitions_match_brute_force_cycles)
{
  // A transition of the subset automaton must be accepting exactly when
  // it lies on some accepting elementary cycle and on no rejecting one,
  // a cycle being accepting when the input, from some member of its
  // first subset, accepts the cycle's letters repeated for ever.
  bdd_dict dict;
  std::mt19937 gen(31337);
  int compared = 0;
  int accepting_seen = 0;
  int overridden_seen = 0;
  for (int round = 0; round < 40; ++round)
    {
      test::random_graph_shape shape;
      shape.states = 2 + round % 3;
      shape.acceptance = {"acc"};
      shape.density = 0.3 + 0.05 * (round % 4);
      auto g = test::random_graph_automaton(gen, dict, shape);
      std::vector<numbered_edge> input = numbered_edges(*g);
      {
        subset_map m;
        std::unique_ptr<tgba_explicit_number> plain(
          subset_construction(g.get(), m, false));
        test::automaton_walk wp = test::walk(plain.get());
        std::vector<std::vector<std::size_t>> cycles;
        if (!elementary_cycles(wp, 4000, cycles))
          continue;
        std::vector<bool> on_accepting(wp.edges.size(), false);
        std::vector<bool> on_rejecting(wp.edges.size(), false);
        for (const std::vector<std::size_t>& c : cycles)
          {
            std::vector<int> from;
            for (const state* s :
                 m.subsets.at(plain->get_label(wp.edges[c[0]].source)))
              from.push_back(graph_automaton::number_of(s));
            std::vector<bdd> letters;
            for (std::size_t e : c)
              letters.push_back(wp.edges[e].cond);
            bool acc = accepts_repeated(input, shape.states, from, letters);
            for (std::size_t e : c)
              (acc ? on_accepting : on_rejecting)[e] = true;
          }

        std::unique_ptr<tgba_explicit_number> det(
          determinize_tba(g.get(), 0, 0));
        ASSERT_TRUE(det);
        EXPECT_TRUE(is_deterministic_automaton(det.get()));
        bdd all = det->all_acceptance_conditions();
        EXPECT_EQ(all, g->all_acceptance_conditions());
        test::automaton_walk wd = test::walk(det.get());
        // Each letter of the plain subset automaton lies in exactly one
        // merged transition between the same labels, which carries the
        // expected acceptance; together they make its condition.
        std::vector<bdd> covered(wd.edges.size(), bddfalse);
        for (std::size_t e = 0; e < wp.edges.size(); ++e)
          {
            const test::edge& pe = wp.edges[e];
            bool expected = on_accepting[e] && !on_rejecting[e];
            if (expected)
              ++accepting_seen;
            else if (on_accepting[e])
              ++overridden_seen;
            int hits = 0;
            for (std::size_t d = 0; d < wd.edges.size(); ++d)
              {
                const test::edge& de = wd.edges[d];
                if (det->get_label(de.source) != plain->get_label(pe.source)
                    || det->get_label(de.dest) != plain->get_label(pe.dest)
                    || (de.cond & pe.cond) == bddfalse)
                  continue;
                ++hits;
                covered[d] |= pe.cond;
                EXPECT_EQ(de.acc, expected ? all : bddfalse)
                  << "round " << round << " edge " << e;
              }
            EXPECT_EQ(hits, 1) << "round " << round << " edge " << e;
          }
        for (std::size_t d = 0; d < wd.edges.size(); ++d)
          EXPECT_EQ(covered[d], wd.edges[d].cond) << "round " << round;
        ++compared;
      }
      EXPECT_EQ(g->live(), cached) << "round " << round;
    }
  EXPECT_GT(compared, 30);
  // Both kinds of decision were made, a rejection overriding an
  // acceptance among them.
  EXPECT_GT(accepting_seen, 0);
  EXPECT_GT(overridden_seen, 0);
}

TEST(determinize_tba, thresholds)
{
  bdd_dict dict;
  owned_vars v(dict);
  bdd a = v.var("a");
  // Four subsets of three states: the second letter from the end is a.
  const std::vector<graph_edge> second_from_end{{0, 0}, {0, 1, a}, {1, 2}};
  // Two subsets of two states: 2^31 times 2 is 0 in 32 bits.
  const std::vector<graph_edge> two_subsets{{0, 1}, {1, 1}};
  const std::vector<graph_edge> one_loop{{0, 0}};
  // One subset with two loops: two cycles.
  const std::vector<graph_edge> two_loops{{0, 0, a}, {0, 0, !a}};
  // Two components with one cycle each.
  const std::vector<graph_edge> two_components{{0, 0, a}, {0, 1, !a}, {1, 1}};
  const std::vector<graph_edge> no_cycle{{0, 1}};
  struct threshold_case
  {
    const char* name;
    const std::vector<graph_edge>& edges;
    unsigned states;
    unsigned cycles;
    bool gives_up;
  };
  const threshold_case cases[] = {
    {"no state bound", second_from_end, 0, 0, false},
    {"more subsets than states", second_from_end, 1, 0, true},
    {"within twice the states", second_from_end, 2, 0, false},
    {"as many subsets as states", two_subsets, 1, 0, false},
    {"product in 64 bits", two_subsets, 0x80000000u, 0, false},
    {"first cycle spends a budget of one", one_loop, 0, 1, true},
    {"one cycle within two", one_loop, 0, 2, false},
    {"last cycle still spends the budget", two_loops, 0, 2, true},
    {"two cycles within three", two_loops, 0, 3, false},
    {"no cycle bound", two_loops, 0, 0, false},
    {"a budget per component", two_components, 0, 2, false},
    {"no cycle to count", no_cycle, 0, 1, false},
  };
  for (const threshold_case& c : cases)
    {
      graph_automaton g(&dict, 0, c.edges);
      {
        std::unique_ptr<tgba_explicit_number> det(
          determinize_tba(&g, c.states, c.cycles));
        EXPECT_EQ(det == nullptr, c.gives_up) << c.name;
        if (det)
          {
            EXPECT_TRUE(is_deterministic_automaton(det.get())) << c.name;
          }
      }
      EXPECT_EQ(g.live(), cached) << c.name;
    }
}

TEST(determinize_tba, a_rejected_cycle_wins_over_an_accepting_one)
{
  // 0 -true-> 1, 1 -x-> 0 accepting, 1 -!x-> 2 -true-> 0: the cycles
  // 0 1 0 (accepting) and 0 1 2 0 (rejecting) share 0 -> 1.  Letters come
  // out a first, so the two rows meet the two cycles in opposite orders.
  bdd_dict dict;
  owned_vars v(dict);
  bdd a = v.var("a");
  bdd acc = v.acc("acc");
  struct shared_case
  {
    const char* name;
    bdd back;
  };
  for (const shared_case& c : {shared_case{"accepting first", a},
                               shared_case{"rejecting first", !a}})
    {
      graph_automaton g(&dict, 0,
                        {{0, 1}, {1, 0, c.back, acc}, {1, 2, !c.back}, {2, 0}},
                        acc, !acc);
      {
        std::unique_ptr<tgba_explicit_number> det(determinize_tba(&g, 0, 0));
        ASSERT_TRUE(det);
        using test::listed_transition;
        using list = std::vector<listed_transition>;
        EXPECT_EQ(test::transitions_from(*det, det->intern_state(1)),
                  (list{{"2", bddtrue, bddfalse}}))
          << c.name;
        list from_2{{"1", c.back, acc}, {"3", !c.back, bddfalse}};
        if (c.back != a)
          std::swap(from_2[0], from_2[1]);
        EXPECT_EQ(test::transitions_from(*det, det->intern_state(2)), from_2)
          << c.name;
        EXPECT_EQ(test::transitions_from(*det, det->intern_state(3)),
                  (list{{"1", bddtrue, bddfalse}}))
          << c.name;
      }
      EXPECT_EQ(g.live(), cached) << c.name;
    }
}

TEST(determinize_tba_checked, edge_cases)
{
  bdd_dict dict;
  owned_vars v(dict);
  bdd a = v.var("a");
  bdd u = v.acc("u");
  bdd w = v.acc("w");
  struct acceptance
  {
    bdd all;
    bdd neg;
  };
  const acceptance none{bddfalse, bddtrue};
  const acceptance one{u, !u};
  const acceptance two{(u & !w) | (w & !u), (!u) & (!w)};
  enum class given
  {
    nothing,
    formula,
    negation
  };
  struct checked_case
  {
    const char* name;
    std::vector<graph_edge> edges;
    acceptance acc;
    const char* formula;
    given check_against;
    unsigned cycles;
    outcome expected;
    // Whether any state of the input is asked for.
    bool tries;
  };
  // F G a: the subset automaton also accepts (a a !a)^w.
  const std::vector<graph_edge> fg_a{{0, 0}, {0, 1, a}, {1, 1, a, u}};
  // G F a & G F !a: every cycle of the subset automaton is rejected.
  const std::vector<graph_edge> gf_both{
    {0, 0}, {0, 1, a}, {1, 1}, {1, 0, !a, u}};
  const std::vector<graph_edge> gf_a{{0, 0, a, u}, {0, 0, !a}};
  const checked_case cases[] = {
    {"nothing to check against", gf_a, one, "G F a", given::nothing, 0,
     outcome::none, false},
    {"two conditions", {{0, 0, a, u & !w}, {0, 0, !a, w & !u}}, two,
     "G F a & G F !a", given::formula, 0, outcome::none, false},
    {"no condition", {{0, 0, a}}, none, "G a", given::formula, 0,
     outcome::fresh, true},
    {"deterministic", gf_a, one, "G F a", given::formula, 0, outcome::fresh,
     true},
    {"deterministic, negation given", gf_a, one, "G F a", given::negation, 0,
     outcome::fresh, true},
    {"accepts too much", fg_a, one, "F G a", given::formula, 0,
     outcome::input, true},
    {"accepts too much, negation given", fg_a, one, "F G a",
     given::negation, 0, outcome::input, true},
    {"accepts too little", gf_both, one, "G F a & G F !a", given::formula, 0,
     outcome::input, true},
    {"accepts too little, negation given", gf_both, one, "G F a & G F !a",
     given::negation, 0, outcome::input, true},
    {"cycle budget spent", {{0, 0, a}}, none, "G a", given::formula, 1,
     outcome::none, true},
  };
  std::mt19937 gen(77);
  for (const checked_case& c : cases)
    {
      graph_automaton g(&dict, 0, c.edges, c.acc.all, c.acc.neg);
      test::formula_holder f(test::read(c.formula));
      {
        std::unique_ptr<tgba_explicit_formula> neg;
        if (c.check_against == given::negation)
          neg = translate_negation(f.get(), dict);
        checked_result r(
          determinize_tba_checked(
            &g, 0, c.cycles,
            c.check_against == given::formula ? f.get() : nullptr, neg.get()),
          &g);
        EXPECT_EQ(r.kind(), c.expected) << c.name;
        if (r.kind() == outcome::fresh)
          {
            EXPECT_TRUE(is_deterministic_automaton(r.r)) << c.name;
            EXPECT_EQ(r.r->number_of_acceptance_conditions(),
                      c.acc.all == bddfalse ? 0u : 1u)
              << c.name;
            EXPECT_EQ(disagreements_with(gen, r.r, f.get(), 40, {"a"}), 0)
              << c.name;
          }
      }
      EXPECT_EQ(g.live(), c.tries ? cached : 0) << c.name;
    }
}

TEST(determinize_tba_checked, random_formulas_keep_their_language)
{
  // One-condition automata of random formulas, checked against the
  // formula (translated inside the call), against an automaton of its
  // negation, and as an automaton that makes a state per query: the three
  // answers agree, and a new automaton is deterministic and recognises
  // the formula.
  bdd_dict dict;
  const std::vector<std::string> props{"a", "b"};
  std::mt19937 gen(2718);
  int fresh = 0;
  int refused = 0;
  for (int round = 0; round < 40; ++round)
    {
      test::formula_holder f(test::random_formula(gen, 3, props));
      std::string text = ltl::formula_text(f.get());
      std::unique_ptr<tgba_explicit_formula> translation(
        ltl2tgba_fm(f.get(), &dict));
      std::unique_ptr<tgba_explicit_formula> neg =
        translate_negation(f.get(), dict);
      tgba_tba_proxy tba(translation.get());
      ASSERT_EQ(tba.number_of_acceptance_conditions(), 1u);
      auto g = test::as_graph(&tba);
      {
        const unsigned cycles = 1000;
        checked_result by_formula(
          determinize_tba_checked(&tba, 0, cycles, f.get(), nullptr), &tba);
        checked_result by_negation(
          determinize_tba_checked(&tba, 0, cycles, nullptr, neg.get()), &tba);
        checked_result on_graph(
          determinize_tba_checked(g.get(), 0, cycles, f.get(), nullptr),
          g.get());
        EXPECT_EQ(by_negation.kind(), by_formula.kind()) << text;
        EXPECT_EQ(on_graph.kind(), by_formula.kind()) << text;
        fresh += by_formula.kind() == outcome::fresh;
        refused += by_formula.kind() == outcome::input;
        for (const checked_result* r : {&by_formula, &by_negation, &on_graph})
          if (r->kind() == outcome::fresh)
            {
              EXPECT_TRUE(is_deterministic_automaton(r->r)) << text;
              EXPECT_LE(r->r->number_of_acceptance_conditions(), 1u) << text;
              EXPECT_EQ(disagreements_with(gen, r->r, f.get(), 30, props), 0)
                << text;
            }
      }
      EXPECT_EQ(g->live(), cached) << text;
    }
  // Both answers occur among the formulas drawn.
  EXPECT_GT(fresh, 0);
  EXPECT_GT(refused, 0);
}

TEST(fix_scc_acceptance_death, reads_an_explicit_subset_automaton)
{
  // An automaton that is not explicit is refused at its first cycle, when
  // the transition under the search is looked up.
  bdd_dict dict;
  graph_automaton g(&dict, 0, {{0, 0}});
  scc_decomposition sm(&g);
  sm.compute();
  subset_map m;
  fix_scc_acceptance fix(sm, &g, m, 0);
  EXPECT_DEATH(fix.decide_component(0),
               test::failed_assertion("tgbaexplicit.hh", "tmp"));
}

TEST(fix_scc_acceptance, an_automaton_without_cycles_needs_no_records)
{
  bdd_dict dict;
  graph_automaton g(&dict, 0, {{0, 1}});
  {
    scc_decomposition sm(&g);
    sm.compute();
    subset_map m;
    fix_scc_acceptance fix(sm, &g, m, 1);
    for (unsigned scc = 0; scc < sm.component_count(); ++scc)
      EXPECT_TRUE(fix.decide_component(scc));
  }
  EXPECT_EQ(g.live(), 0);
}
