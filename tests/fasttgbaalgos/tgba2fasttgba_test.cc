/*
 * Checks fasttgba_from_tgba, which turns a BDD-labelled automaton into an explicit fast automaton.
 * Conditions become cube covers, acceptance conditions become marks in an acc_dict, and states get
 * breadth-first numbers from 1. Each state also records its strongly connected component, that
 * component's strength, and whether it accepts. A vocabulary fixture owns a bdd_dict with
 * propositions a, b and acceptance conditions P, Q, R, and pins their ids in the ap_dict and
 * acc_dict before any conversion; graph automata built from it claim the variables they use. The
 * random test rebuilds the expected numbering, conditions and verdicts from the edge list.
 */
#include "fasttgba/acc_dict.hh"
#include "fasttgba/ap_dict.hh"
#include "fasttgba/fasttgba_explicit.hh"
#include "fasttgbaalgos/tgba2fasttgba.hh"
#include "ltlast/atomic_prop.hh"
#include "ltlast/multop.hh"
#include "ltlast/tbinop.hh"
#include "support/automata.hh"
#include "support/fast_automata.hh"
#include "support/formula_reader.hh"
#include "tgbaalgos/mtl2tgba_fm.hh"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

using namespace vesk;
using test::graph_automaton;
using test::graph_edge;

namespace
{
  // Propositions a, b and acceptance conditions P, Q, R claimed in that
  // order; automata under test claim what they use for themselves.
  struct vocabulary
  {
    bdd_dict dict;
    // Its address owns the claimed variables until the destructor releases them.
    int owner;
    bdd a = test::prop_var(dict, "a", &owner);
    bdd b = test::prop_var(dict, "b", &owner);
    std::vector<bdd> acc = {test::acc_var(dict, "P", &owner),
                            test::acc_var(dict, "Q", &owner),
                            test::acc_var(dict, "R", &owner)};
    ap_dict aps;
    acc_dict accs;

    vocabulary()
    {
      // Pin the ids, which would otherwise follow formula addresses.
      for (const char* name : {"a", "b"})
        {
          ltl::formula* f = test::prop(name);
          // Registering a then b gives them ids 0 and 1, which condition relies on.
          aps.proposition_id(dynamic_cast<const ltl::atomic_prop*>(f));
          f->release();
        }
      // P, Q and R become marks 0, 1 and 2 under the names AP(P), AP(Q) and AP(R).
      for (const char* name : {"AP(P)", "AP(Q)", "AP(R)"})
        accs.register_name(name);
    }

    ~vocabulary() { dict.release_all_vars_of(&owner); }

    // The minterm of acceptance condition k among the first n.
    bdd
    minterm(int k, int n) const
    {
      // For example, minterm(1, 2) is !P & Q.
      bdd res = bddtrue;
      for (int i = 0; i < n; ++i)
        res &= i == k ? acc[i] : !acc[i];
      return res;
    }

    // A graph automaton with the first n acceptance conditions.
    std::unique_ptr<graph_automaton>
    automaton(int initial, std::vector<graph_edge> edges, int n)
    {
      // all is the union of the minterms and neg the conjunction of every negated condition; these
      // are the automaton's full and negated acceptance sets.
      bdd all = bddfalse;
      bdd neg = bddtrue;
      for (int k = 0; k < n; ++k)
        {
          all |= minterm(k, n);
          neg &= !acc[k];
        }
      auto g = std::make_unique<graph_automaton>(&dict, initial,
                                                 std::move(edges), all, neg);
      for (const char* name : {"a", "b"})
        {
          ltl::formula* f = test::prop(name);
          // The automaton claims each variable it uses, so its own release leaves the vocabulary's
          // claims in place.
          dict.claim_proposition_var(f, g.get());
          f->release();
        }
      for (int k = 0; k < n; ++k)
        {
          // Picks the single-letter name P, Q or R for condition k.
          ltl::formula* f = test::prop(std::string(1, "PQR"[k]));
          dict.claim_acceptance_var(f, g.get());
          f->release();
        }
      return g;
    }

    // The condition of a cube, over a and b.
    bdd
    condition(const cube& c) const
    {
      // A variable true in the cube adds itself, a false one adds its negation, and a variable the
      // cube leaves free adds nothing.
      bdd vars[] = {a, b};
      bdd res = bddtrue;
      for (int p = 0; p < 2; ++p)
        {
          if (c.is_true_var(p))
            res &= vars[p];
          if (c.is_false_var(p))
            res &= !vars[p];
        }
      return res;
    }
  };

  struct fast_transition
  {
    int src;
    int dst;
    std::string cube;
    std::string marks;
  };

  std::vector<fast_transition>
  transitions(const fasttgbaexplicit& f)
  {
    std::vector<fast_transition> res;
    std::vector<const fasttgba_state*> todo{f.initial_state()};
    // The initial state is numbered 1.
    std::set<int> seen{1};
    for (std::size_t i = 0; i < todo.size(); ++i)
      {
        std::unique_ptr<fasttgba_succ_iterator> it(f.successors(todo[i]));
        for (it->to_first(); !it->done(); it->to_next())
          {
            const fasttgba_state* d = it->destination();
            // The state number is parsed from the state's text.
            int dn = std::stoi(f.state_to_string(d));
            res.push_back({std::stoi(f.state_to_string(todo[i])), dn,
                           it->condition_cube().to_text(),
                           it->acceptance_marks().marks_to_string()});
            if (seen.insert(dn).second)
              todo.push_back(d);
            else
              d->release_reference();
          }
      }
    for (const fasttgba_state* s : todo)
      s->release_reference();
    return res;
  }

  bool
  operator==(const fast_transition& l, const fast_transition& r)
  {
    return std::tie(l.src, l.dst, l.cube, l.marks)
      == std::tie(r.src, r.dst, r.cube, r.marks);
  }

  std::ostream&
  operator<<(std::ostream& os, const fast_transition& t)
  {
    return os << t.src << "->" << t.dst << " [" << t.cube << "] {" << t.marks
              << "}";
  }

  // The part of g reachable from state 0, renumbered.
  test::explored_graph
  reachable_part(const test::explored_graph& g)
  {
    std::map<int, int> number{{0, 0}};
    std::vector<int> order{0};
    for (std::size_t i = 0; i < order.size(); ++i)
      for (const auto& arc : g.arcs[order[i]])
        if (number.emplace(arc.dst, int(number.size())).second)
          order.push_back(arc.dst);
    test::explored_graph res;
    res.mark_count = g.mark_count;
    res.arcs.resize(order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
      for (const auto& arc : g.arcs[order[i]])
        res.arcs[i].push_back({number[arc.dst], arc.marks});
    return res;
  }

  const fast_explicit_state*
  state_of(fasttgbaexplicit& f, int n)
  {
    return f.make_state(n);
  }
}

TEST(fasttgba_from_tgba, conditions_become_cube_covers_with_their_marks)
{
  vocabulary v;
  auto g = v.automaton(
    0,
    {{0, 1, v.a | v.b, v.minterm(0, 2) | v.minterm(1, 2)},
     {1, 1, bddtrue, bddfalse},
     {1, 0, bddfalse, v.minterm(0, 2)}},
    2);
  // The third edge has a false condition, so it yields no transition.
  std::unique_ptr<fasttgbaexplicit> f(fasttgba_from_tgba(g.get(), v.aps,
                                                         v.accs));
  // bdd_satone takes the low branch first.
  std::vector<fast_transition> expected = {
    {1, 2, "! a b", "0[AP(P)] 1[AP(Q)] "},
    {1, 2, "a ", "0[AP(P)] 1[AP(Q)] "},
    {2, 2, "1", ""},
  };
  EXPECT_EQ(transitions(*f), expected);
  // The conversion found every name already registered, so neither table grew.
  EXPECT_EQ(v.aps.size(), 2u);
  EXPECT_EQ(v.accs.size(), 3u);
  // The full set was taken before the conversion registered its marks.
  EXPECT_EQ(f->full_markset().count(), 3u);
  // Every state the conversion created must be released.
  EXPECT_EQ(g->live(), 0);
}

TEST(fasttgba_from_tgba, states_are_numbered_breadth_first)
{
  vocabulary v;
  // 5 is met first as the destination of the initial state's second
  // transition, after the new destinations of its first.
  auto g = v.automaton(7,
                       {{7, 3, v.a}, {7, 5, v.b}, {3, 9, bddtrue},
                        {5, 7, bddtrue}, {9, 9, bddtrue}},
                       0);
  std::unique_ptr<fasttgbaexplicit> f(fasttgba_from_tgba(g.get(), v.aps,
                                                         v.accs));
  // 7, 3, 5 and 9 become 1, 2, 3 and 4.
  std::vector<fast_transition> expected = {
    {1, 2, "a ", ""}, {1, 3, "b", ""}, {2, 4, "1", ""}, {3, 1, "1", ""},
    {4, 4, "1", ""}};
  EXPECT_EQ(transitions(*f), expected);
}

TEST(fasttgba_from_tgba, states_record_their_component)
{
  vocabulary v;
  bdd p = v.minterm(0, 1);
  // 0 -> 1 <-> 2 (accepting), 2 -> 3 <-> 4 (not accepting), 3 -> 5.
  auto g = v.automaton(0,
                       {{0, 1}, {1, 2, bddtrue, p}, {2, 1}, {2, 3}, {3, 4},
                        {4, 3}, {3, 5}},
                       1);
  std::unique_ptr<fasttgbaexplicit> f(fasttgba_from_tgba(g.get(), v.aps,
                                                         v.accs));
  // Breadth-first numbers: 0:1 1:2 2:3 3:4 4:5 5:6.
  struct expectation
  {
    int state;
    int strength;
    bool accepting;
  };
  for (expectation e : std::vector<expectation>{{1, NON_ACCEPTING_SCC, false},
                                                {2, STRONG_SCC, true},
                                                {3, STRONG_SCC, true},
                                                {4, NON_ACCEPTING_SCC, false},
                                                {5, NON_ACCEPTING_SCC, false},
                                                {6, NON_ACCEPTING_SCC, false}})
    {
      EXPECT_EQ(state_of(*f, e.state)->get_strength(), e.strength) << e.state;
      EXPECT_EQ(state_of(*f, e.state)->accepting_scc_, e.accepting) << e.state;
    }
  // The two cycles are one component each.
  EXPECT_EQ(state_of(*f, 2)->scc_, state_of(*f, 3)->scc_);
  EXPECT_EQ(state_of(*f, 4)->scc_, state_of(*f, 5)->scc_);
  std::set<int> distinct;
  // 1, 2, 4 and 6 are the states in the four components.
  for (int s : {1, 2, 4, 6})
    distinct.insert(state_of(*f, s)->scc_);
  EXPECT_EQ(distinct.size(), 4u);
}

TEST(fasttgba_from_tgba, a_second_conversion_reuses_the_tables)
{
  vocabulary v;
  auto g1 = v.automaton(0, {{0, 0, v.b, v.minterm(1, 2)}}, 2);
  auto g2 = v.automaton(0, {{0, 0, v.a, v.minterm(1, 2)}}, 2);
  std::unique_ptr<fasttgbaexplicit> f1(fasttgba_from_tgba(g1.get(), v.aps,
                                                          v.accs));
  std::unique_ptr<fasttgbaexplicit> f2(fasttgba_from_tgba(g2.get(), v.aps,
                                                          v.accs));
  // The second conversion reuses the pinned ids, so Q is mark 1 in both results.
  EXPECT_EQ(v.aps.size(), 2u);
  EXPECT_EQ(v.accs.size(), 3u);
  EXPECT_EQ(transitions(*f1).front().marks, "1[AP(Q)] ");
  EXPECT_EQ(transitions(*f2).front().marks, "1[AP(Q)] ");
}

TEST(fasttgba_from_tgba, clock_atoms_and_resets_are_quantified_out)
{
  bdd_dict dict;
  // A clock constraint and its reset, beside a promise of c.
  test::formula_holder f(ltl::multop::intern(
    ltl::multop::And, test::timed(ltl::tbinop::TU_LEQ, "x<=5", "a", "b"),
    test::read("G F c")));
  // The timed formula holds a clock constraint, so the automaton carries variables beyond the
  // propositions.
  std::unique_ptr<tgba_explicit_formula> timed(mtl2tgba_fm(f.get(), &dict));
  ap_dict aps;
  acc_dict accs;
  std::unique_ptr<fasttgbaexplicit> fast(fasttgba_from_tgba(timed.get(), aps,
                                                            accs));
  // Only the atomic propositions are in the table.
  for (std::size_t i = 0; i < aps.size(); ++i)
    EXPECT_TRUE(aps.proposition_of(int(i))->prop_name() == "a"
                || aps.proposition_of(int(i))->prop_name() == "b"
                || aps.proposition_of(int(i))->prop_name() == "c");
  // Per pair of states, the cubes cover the conditions with every other
  // variable quantified out.
  bdd props = bddtrue;
  std::map<int, bdd> var_of_id;
  for (std::size_t i = 0; i < aps.size(); ++i)
    {
      int var = test::var_of(dict, aps.proposition_of(int(i)));
      var_of_id[int(i)] = bdd_ithvar(var);
      props &= bdd_ithvar(var);
    }
  test::automaton_walk w = test::walk(timed.get());
  std::map<std::pair<int, int>, bdd> expected;
  for (const test::edge& e : w.edges)
    {
      // others is every variable in the condition that is not an atomic proposition.
      bdd others = bdd_exist(bdd_support(e.cond), props);
      // Keys add one to the walk's index, to line up with the converter's numbers from 1.
      expected[{int(w.index_of(e.source)) + 1, int(w.index_of(e.dest)) + 1}] |=
        bdd_exist(e.cond, others);
    }
  std::map<std::pair<int, int>, bdd> found;
  for (std::size_t n = 1; n <= w.states.size(); ++n)
    for (const transition* t : fast->make_state(int(n))->successors())
      {
        bdd c = bddtrue;
        for (auto [id, var] : var_of_id)
          {
            if (t->cube_.is_true_var(id))
              c &= var;
            if (t->cube_.is_false_var(id))
              c &= !var;
          }
        found[{int(n), t->dst_->state_id()}] |= c;
      }
  // A pair whose condition is false has no transition in the result.
  std::erase_if(expected, [](const auto& kc) { return kc.second == bddfalse; });
  EXPECT_EQ(found.size(), expected.size());
  for (auto& [k, c] : expected)
    EXPECT_TRUE(found[k] == c) << k.first << "->" << k.second;
  // G F c gives the single acceptance condition.
  EXPECT_EQ(accs.size(), 1u);
  EXPECT_EQ(fast->number_of_acceptance_marks(), 1u);
}

TEST(fasttgba_from_tgba, random_automata_keep_conditions_marks_and_verdicts)
{
  std::mt19937 gen(16);
  for (int round = 0; round < 300; ++round)
    {
      vocabulary v;
      int n = 1 + gen() % 8;
      int conds = gen() % 4;
      // The four minterms over a and b; each edge's condition is a random union of them.
      bdd letters[] = {v.a & v.b, v.a & (!v.b), (!v.a) & v.b,
                        (!v.a) & (!v.b)};
      std::vector<graph_edge> edges;
      std::vector<std::set<int>> edge_marks;
      for (int e = 0, m = gen() % (3 * n); e < m; ++e)
        {
          // Source, destination, condition and acceptance, the latter two filled in below.
          graph_edge ge{int(gen() % n), int(gen() % n), bddfalse, bddfalse};
          for (bdd l : letters)
            if (gen() % 2)
              ge.cond |= l;
          std::set<int> ms;
          for (int k = 0; k < conds; ++k)
            if (gen() % 2)
              {
                ge.acc |= v.minterm(k, conds);
                ms.insert(k);
              }
          edges.push_back(ge);
          edge_marks.push_back(ms);
        }
      auto g = v.automaton(0, edges, conds);
      std::unique_ptr<fasttgbaexplicit> f(fasttgba_from_tgba(g.get(), v.aps,
                                                             v.accs));
      // Breadth-first numbers, computed on the edge list.
      std::map<int, int> number{{0, 1}};
      std::vector<int> queue{0};
      for (std::size_t i = 0; i < queue.size(); ++i)
        for (const graph_edge& e : edges)
          if (e.src == queue[i] && !number.count(e.dst))
            {
              // The size is read before the insertion, so with only the initial state at 1 the
              // first new state gets 2.
              number[e.dst] = int(number.size()) + 1;
              queue.push_back(e.dst);
            }
      // Conditions per (source, destination, marks).
      using key = std::tuple<int, int, std::set<int>>;
      std::map<key, bdd> expected;
      // Edges with a false condition or an unnumbered source yield no transition.
      for (std::size_t i = 0; i < edges.size(); ++i)
        if (number.count(edges[i].src) && edges[i].cond != bddfalse)
          expected[{number[edges[i].src], number[edges[i].dst],
                    edge_marks[i]}] |= edges[i].cond;
      std::map<key, bdd> found;
      for (auto [s, sn] : number)
        for (const transition* t : f->make_state(sn)->successors())
          {
            std::set<int> ms;
            // The table holds three marks whatever the round uses.
            for (int k = 0; k < 3; ++k)
              if (t->marks_.is_marked(k))
                ms.insert(k);
            found[{sn, t->dst_->state_id(), ms}] |= v.condition(t->cube_);
          }
      ASSERT_EQ(found.size(), expected.size()) << round;
      for (auto& [k, c] : expected)
        EXPECT_TRUE(found[k] == c) << round;

      // The verdict and components of the original graph.
      test::explored_graph og;
      og.mark_count = conds;
      og.arcs.resize(number.size());
      for (std::size_t i = 0; i < edges.size(); ++i)
        if (number.count(edges[i].src) && edges[i].cond != bddfalse)
          {
            markset m(v.accs);
            for (int k : edge_marks[i])
              m.include_mark(k);
            // Arcs are indexed from 0 here, hence the minus one.
            og.arcs[number[edges[i].src] - 1].push_back(
              {number[edges[i].dst] - 1, m});
          }
      // Edges with a false condition number states that no transition
      // of the result reaches.
      og = reachable_part(og);
      // The table holds three marks; only the automaton's count.
      test::explored_graph fg = test::explore_graph(*f);
      fg.mark_count = conds;
      // Emptiness and component count must agree between the source graph and the converted
      // automaton.
      EXPECT_EQ(test::brute_force(og).nonempty,
                test::brute_force(fg).nonempty)
        << round;
      EXPECT_EQ(test::brute_force(og).scc_count,
                test::brute_force(fg).scc_count)
        << round;
      // Every state the conversion created must be released.
      EXPECT_EQ(g->live(), 0);
    }
}
