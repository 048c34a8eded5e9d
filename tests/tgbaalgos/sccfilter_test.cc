/*
 * Tests prune_sccs and prune_sccs_states_only, which copy an automaton keeping only the states
 * that reach an accepting SCC. prune_sccs also reduces and renames acceptance conditions and can
 * strip suspended and ignored variables from conditions. Random automata are compared with their
 * copies by language sampling. Small automata built through hand_built are read back through walk
 * order, condition_names and transition_conditions. Further tests cover the label kind of the
 * copy, formula reference counts, and a decomposition passed in by the caller.
 */
#include "random_inputs.hh"
#include "support/automata.hh"
#include "support/formulas.hh"
#include "support/lasso.hh"
#include "tgba/tgbaexplicit.hh"
#include "tgbaalgos/scc.hh"
#include "tgbaalgos/sccfilter.hh"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace vesk;

namespace
{
  // An explicit automaton with integer labels whose conditions and
  // acceptance are given by name.
  struct hand_built
  {
    // The automaton is owned here; the dictionary is only referenced and must outlive this object.
    explicit hand_built(bdd_dict& d) : dict(d), aut(new tgba_explicit_number(&d)) {}

    bdd
    var(const std::string& name)
    {
      // The proposition is registered as used by the automaton itself rather than by a separate
      // owner.
      return test::prop_var(dict, name, aut.get());
    }

    // Declares the acceptance conditions in this order.
    void
    conditions(const std::vector<std::string>& names)
    {
      for (const std::string& n : names)
        aut->introduce_acceptance_condition(test::prop(n));
    }

    bdd
    acc(const std::vector<std::string>& names)
    {
      // An empty list gives bddfalse: no condition.
      bdd res = bddfalse;
      for (const std::string& n : names)
        res |= aut->acceptance_condition_of(test::prop(n));
      return res;
    }

    explicit_transition&
    edge(int src, int dst, bdd cond, bdd a = bddfalse)
    {
      // Condition and acceptance are overwritten, so one call fully sets the transition.
      explicit_transition& t = aut->append_transition(src, dst);
      t.condition = cond;
      t.acceptance_conditions = a;
      return t;
    }

    bdd_dict& dict;
    std::unique_ptr<tgba_explicit_number> aut;
  };

  std::unique_ptr<tgba>
  prune(const tgba* a, bool inner = false)
  {
    return std::unique_ptr<tgba>(prune_sccs(a, inner));
  }

  // The texts of the acceptance formulas of a, in variable order.
  std::vector<std::string>
  condition_names(const tgba* a)
  {
    std::vector<std::string> res;
    bdd_dict* d = a->get_dict();
    // The negated conditions form a conjunction of negated variables, one per condition. Following
    // the low branch visits each variable once, in variable order, until only true remains.
    for (bdd n = a->negated_acceptance_conditions(); n != bddtrue;
         n = bdd_low(n))
      {
        const ltl::formula* f = d->acceptance_formula_of_var(bdd_var(n));
        // These tests name every condition by an atomic proposition.
        res.push_back(dynamic_cast<const ltl::atomic_prop*>(f)->prop_name());
        // The formula from acceptance_formula_of_var is released once its name is copied.
        f->release();
      }
    return res;
  }

  // The acceptance of every transition, in walk order, as the names of
  // the conditions it carries.
  std::vector<std::set<std::string>>
  transition_conditions(const tgba* a)
  {
    std::vector<std::set<std::string>> res;
    test::automaton_walk w = test::walk(a);
    bdd_dict* d = a->get_dict();
    for (const test::edge& e : w.edges)
      {
        std::set<std::string> names;
        for (bdd n = a->negated_acceptance_conditions(); n != bddtrue;
             n = bdd_low(n))
          {
            bdd v = bdd_ithvar(bdd_var(n));
            // The transition carries the condition when its acceptance overlaps that variable's
            // positive literal.
            if ((e.acc & v) != bddfalse)
              {
                const ltl::formula* f = d->acceptance_formula_of_var(bdd_var(n));
                names.insert(
                  dynamic_cast<const ltl::atomic_prop*>(f)->prop_name());
                f->release();
              }
          }
        res.push_back(names);
      }
    return res;
  }
}

TEST(sccfilter, prunes_keep_the_language_of_random_automata)
{
  bdd_dict dict;
  test::ab_props props;
  std::mt19937 gen(7);
  for (unsigned seed = 0; seed < 24; ++seed)
    {
      // The seed picks 0 to 3 conditions, 3 to 7 states and a density from 0.15 to 0.30.
      int acc = seed % 4;
      auto a = test::random_input(dict, props, seed, 3 + seed % 5,
                                  0.15f + 0.05f * (seed % 4), acc);
      auto g = test::as_graph(a.get());
      // Each input is pruned both as the explicit automaton and through the graph view g, which
      // counts its live state copies.
      for (const tgba* in : {static_cast<const tgba*>(a.get()),
                             static_cast<const tgba*>(g.get())})
        {
          for (bool inner : {false, true})
            {
              auto p = prune(in, inner);
              // Reducing may drop conditions but never add any.
              EXPECT_LE(p->number_of_acceptance_conditions(),
                        in->number_of_acceptance_conditions());
              EXPECT_EQ(test::language_differences(in, p.get(), props.names,
                                                   gen, 25),
                        0)
                << "seed " << seed << " inner " << inner;
            }
          std::unique_ptr<tgba> s(prune_sccs_states_only(in));
          EXPECT_EQ(test::language_differences(in, s.get(), props.names, gen,
                                               25),
                    0)
            << "seed " << seed;
        }
      // No copy of a state of g may outlive the prunes.
      EXPECT_EQ(g->live(), 0);
    }
}

namespace
{
  // A transition of a reduction case: source, destination, whether it
  // reads a, !a or true, and the conditions it carries.
  enum class reads { a, not_a, anything };
  struct case_edge
  {
    int src;
    int dst;
    reads cond;
    std::vector<std::string> acc;
  };

  struct reduction_case
  {
    const char* name;
    // The acceptance conditions, in variable order.
    std::vector<std::string> declared;
    std::vector<case_edge> edges;
    // The conditions of the copy, and those of each transition (in walk
    // order).
    std::vector<std::string> kept;
    std::vector<std::set<std::string>> carried;
  };

  // In implied_condition_dropped, f is seen only together with g, so the SCC is accepting with f
  // alone. The !a loop, which carries only g, therefore loses it.
  const reduction_case reduction_cases[] = {
    // Every transition carrying f also carries g: g adds nothing.
    {"implied_condition_dropped",
     {"f", "g"},
     {{0, 0, reads::a, {"f", "g"}}, {0, 0, reads::not_a, {"g"}}},
     {"f"},
     {{"f"}, {}}},
    // The same with g first in variable order: the SCC keeps f, which
    // becomes output condition 1, named after the input's first variable.
    {"kept_variable_named_after_the_first",
     {"g", "f"},
     {{0, 0, reads::a, {"f", "g"}}, {0, 0, reads::not_a, {"g"}}},
     {"g"},
     {{"g"}, {}}},
    // The SCC of 0 carries f and g together (needs one), that of 1 carries
    // them apart (needs two): the first is padded with g.
    {"padded_to_the_most_demanding_scc",
     {"f", "g"},
     {{0, 0, reads::a, {"f", "g"}},
      {0, 1, reads::not_a, {}},
      {1, 1, reads::a, {"f"}},
      {1, 1, reads::not_a, {"g"}}},
     {"f", "g"},
     {{"f", "g"}, {}, {"f"}, {"g"}}},
    {"all_conditions_everywhere_leave_the_first",
     {"f", "g", "h"},
     {{0, 0, reads::anything, {"f", "g", "h"}}},
     {"f"},
     {{"f"}}},
  };
}

TEST(sccfilter, acceptance_conditions_are_reduced_and_renamed)
{
  for (const reduction_case& c : reduction_cases)
    {
      bdd_dict dict;
      hand_built h(dict);
      bdd a = h.var("a");
      h.conditions(c.declared);
      for (const case_edge& e : c.edges)
        h.edge(e.src, e.dst,
               e.cond == reads::a       ? a
               : e.cond == reads::not_a ? !a
                                        : bddtrue,
               h.acc(e.acc));
      auto p = prune(h.aut.get());
      EXPECT_EQ(condition_names(p.get()), c.kept) << c.name;
      EXPECT_EQ(transition_conditions(p.get()), c.carried) << c.name;
      std::mt19937 gen(1);
      // Reduction must not change the language over the single proposition a.
      EXPECT_EQ(test::language_differences(h.aut.get(), p.get(), {"a"}, gen, 40),
                0)
        << c.name;
    }
}

TEST(sccfilter, entering_transitions_keep_acceptance_unless_inner_only)
{
  // 0 -> 1 enters the accepting SCC {1} with a combination that occurs
  // inside it; 0 -> 2 enters a non-accepting SCC.
  bdd_dict dict;
  hand_built h(dict);
  bdd a = h.var("a");
  h.conditions({"f"});
  h.edge(0, 1, a, h.acc({"f"}));
  h.edge(0, 2, !a, h.acc({"f"}));
  h.edge(1, 1, a, h.acc({"f"}));
  h.edge(2, 1, a, h.acc({"f"}));
  // In both modes the transition into the non-accepting SCC {2} loses f. With inner set, f stays
  // only on the loop of 1, and the transitions entering {1} lose it as well.
  std::vector<std::set<std::string>> outer{{"f"}, {}, {"f"}, {"f"}};
  std::vector<std::set<std::string>> inner{{}, {}, {"f"}, {}};
  EXPECT_EQ(transition_conditions(prune(h.aut.get(), false).get()), outer);
  EXPECT_EQ(transition_conditions(prune(h.aut.get(), true).get()), inner);
}

namespace
{
  struct pruning_case
  {
    const char* name;
    std::vector<std::string> declared;
    std::vector<case_edge> edges;
    // What both prunes keep, and the conditions prune_sccs keeps.
    std::size_t states;
    std::size_t transitions;
    unsigned conditions;
  };

  // In no_condition_keeps_every_cycle, 0->2 is dropped because 2 has no cycle, leaving states 0
  // and 1 with two transitions.
  const pruning_case pruning_cases[] = {
    // 0 -> 1 -> 2 (accepting loop), 0 -> 3 (rejecting loop), 1 -> 4 (dead
    // end): 0 and 1 stay, since they lead to 2.
    {"dead_parts_go",
     {"f"},
     {{0, 1, reads::a, {}},
      {0, 3, reads::not_a, {}},
      {1, 2, reads::a, {}},
      {1, 4, reads::not_a, {}},
      {2, 2, reads::a, {"f"}},
      {3, 3, reads::a, {}}},
     3, 3, 1},
    {"no_accepting_scc_leaves_nothing",
     {"f"},
     {{0, 1, reads::a, {}}, {1, 1, reads::a, {}}},
     0, 0, 0},
    // Without conditions every cycle accepts.
    {"no_condition_keeps_every_cycle",
     {},
     {{0, 1, reads::a, {}}, {1, 1, reads::a, {}}, {0, 2, reads::not_a, {}}},
     2, 2, 0},
  };
}

TEST(sccfilter, only_states_that_reach_an_accepting_scc_remain)
{
  for (const pruning_case& c : pruning_cases)
    {
      bdd_dict dict;
      hand_built h(dict);
      bdd a = h.var("a");
      h.conditions(c.declared);
      // These cases read only a or !a.
      for (const case_edge& e : c.edges)
        h.edge(e.src, e.dst, e.cond == reads::a ? a : !a, h.acc(e.acc));
      auto p = prune(h.aut.get());
      std::unique_ptr<tgba> s(prune_sccs_states_only(h.aut.get()));
      // Only prune_sccs reduces conditions, so the count is checked on p alone.
      EXPECT_EQ(p->number_of_acceptance_conditions(), c.conditions) << c.name;
      for (const tgba* out : {p.get(), s.get()})
        {
          // Both prunes of an integer-labelled input return integer-labelled automata.
          auto* e = dynamic_cast<const tgba_explicit_number*>(out);
          ASSERT_TRUE(e);
          EXPECT_EQ(e->state_count(), c.states) << c.name;
          // An empty copy has nothing to walk.
          if (c.states == 0)
            continue;
          test::automaton_walk w = test::walk(out);
          EXPECT_EQ(w.edges.size(), c.transitions) << c.name;
        }
    }
}

TEST(sccfilter, labels_follow_the_label_kind_of_the_input)
{
  bdd_dict dict;
  // Integer labels are replaced by depth-first numbers.
  {
    hand_built h(dict);
    bdd a = h.var("a");
    h.edge(10, 30, a);
    h.edge(30, 20, a);
    h.edge(20, 20, a);
    h.conditions({"f"});
    // front() is the only transition of 20, its self-loop; f is declared after the edges, so it is
    // set here directly.
    h.aut->intern_state(20)->transitions().front().acceptance_conditions =
      h.acc({"f"});
    auto p = prune(h.aut.get());
    auto* e = dynamic_cast<tgba_explicit_number*>(p.get());
    ASSERT_TRUE(e);
    std::vector<std::string> texts;
    test::automaton_walk w = test::walk(p.get());
    for (const state* s : w.states)
      texts.push_back(p->state_to_string(s));
    // The walk order 10, 30, 20 becomes 1, 2, 3.
    EXPECT_EQ(texts, (std::vector<std::string>{"1", "2", "3"}));
  }
  // String labels stay.
  {
    auto s = std::make_unique<tgba_explicit_string>(&dict);
    bdd a = test::prop_var(dict, "a", s.get());
    s->append_transition("x", "y").condition = a;
    s->append_transition("y", "y").condition = a;
    auto p = prune(s.get());
    ASSERT_TRUE(dynamic_cast<tgba_explicit_string*>(p.get()));
    test::automaton_walk w = test::walk(p.get());
    ASSERT_EQ(w.states.size(), 2u);
    EXPECT_EQ(p->state_to_string(w.states[0]), "x");
    EXPECT_EQ(p->state_to_string(w.states[1]), "y");
  }
}

TEST(sccfilter, formula_labels_are_shared_by_the_copy)
{
  bdd_dict dict;
  test::formula_holder x(test::prop("x"));
  test::formula_holder y(test::prop("y"));
  // before counts only the holders' references.
  std::uint32_t before = test::refs(x.get());
  {
    auto f = std::make_unique<tgba_explicit_formula>(&dict);
    bdd a = test::prop_var(dict, "a", f.get());
    // x enters the input with one added reference through share().
    f->append_transition(x.get()->share(), y.get()->share()).condition = a;
    f->append_transition(y.get(), y.get()).condition = a;
    // The same counts must hold for a plain prune, a states-only prune and a prune that passes a
    // as suspended variables.
    for (const std::function<tgba*(const tgba*)>& op :
         std::vector<std::function<tgba*(const tgba*)>>{
           [](const tgba* in) { return prune_sccs(in); },
           [](const tgba* in) { return prune_sccs_states_only(in); },
           [&](const tgba* in) { return prune_sccs(in, false, nullptr, a); }})
      {
        std::unique_ptr<tgba> p(op(f.get()));
        ASSERT_TRUE(dynamic_cast<tgba_explicit_formula*>(p.get()));
        // The copy shares x rather than copying it, so it adds one reference while it lives and
        // gives it back when destroyed.
        EXPECT_EQ(test::refs(x.get()), before + 2);
        test::automaton_walk w = test::walk(p.get());
        ASSERT_EQ(w.states.size(), 2u);
        EXPECT_EQ(p->state_to_string(w.states[0]), "x");
      }
    EXPECT_EQ(test::refs(x.get()), before + 1);
  }
  // Destroying the input drops the reference taken by share().
  EXPECT_EQ(test::refs(x.get()), before);
}

TEST(sccfilter, suspended_and_ignored_variables)
{
  // 0 -> 1 enters the accepting loop on 1; 0 -> 2 -> 1 passes through a
  // non-accepting state.  i is ignored everywhere; s stays only where the
  // destination's SCC is accepting.
  bdd_dict dict;
  hand_built h(dict);
  bdd a = h.var("a");
  bdd s = h.var("s");
  bdd i = h.var("i");
  h.conditions({"f"});
  bdd c = a & s & i;
  h.edge(0, 1, c);
  h.edge(0, 2, (!a) & s & i);
  h.edge(1, 1, c, h.acc({"f"}));
  h.edge(2, 1, c);
  struct expectation
  {
    bool keep_on_entry;
    std::vector<bdd> conditions;
  };
  // Without keep_on_entry, i is removed everywhere and s survives only on the loop of 1, inside
  // the accepting SCC. With it, s also stays on the two transitions entering {1}, but not on 0->2,
  // whose target SCC is not accepting.
  for (const expectation& x :
       {expectation{false, {a, !a, a & s, a}},
        expectation{true, {a & s, !a, a & s, a & s}}})
    {
      std::unique_ptr<tgba> p(
        prune_sccs(h.aut.get(), false, nullptr, s, x.keep_on_entry, i));
      test::automaton_walk w = test::walk(p.get());
      std::vector<bdd> conds;
      for (const test::edge& e : w.edges)
        conds.push_back(e.cond);
      EXPECT_EQ(conds, x.conditions) << x.keep_on_entry;
    }
}

TEST(sccfilter, string_labels_ignore_suspension)
{
  bdd_dict dict;
  auto in = std::make_unique<tgba_explicit_string>(&dict);
  bdd s = test::prop_var(dict, "s", in.get());
  in->append_transition("x", "y").condition = s;
  in->append_transition("y", "y").condition = s;
  // s is passed as both suspended and ignored, yet the string-labelled copy keeps it on both
  // transitions.
  std::unique_ptr<tgba> p(prune_sccs(in.get(), false, nullptr, s, false, s));
  test::automaton_walk w = test::walk(p.get());
  ASSERT_EQ(w.edges.size(), 2u);
  EXPECT_EQ(w.edges[0].cond, s);
  EXPECT_EQ(w.edges[1].cond, s);
}

TEST(sccfilter, a_given_decomposition_stays_the_callers)
{
  bdd_dict dict;
  test::ab_props props;
  auto a = test::random_input(dict, props, 3, 6, 0.3f, 2);
  // g views the random automaton as a graph that counts its live state copies.
  auto g = test::as_graph(a.get());
  {
    scc_decomposition d(g.get());
    d.compute();
    // held counts the copies the decomposition keeps.
    int held = g->live();
    std::unique_ptr<tgba> p(prune_sccs(g.get(), true, &d));
    std::unique_ptr<tgba> s(prune_sccs_states_only(g.get(), &d));
    // Neither prune adds or releases copies held through d, and d stays usable afterwards.
    EXPECT_EQ(g->live(), held);
    EXPECT_GT(d.component_count(), 0u);
  }
  EXPECT_EQ(g->live(), 0);
}

TEST(sccfilter, an_acceptance_formula_keeps_its_references)
{
  // One state whose self-loop accepts the condition named p.
  bdd_dict dict;
  test::formula_holder p(test::prop("p"));
  std::uint32_t before = test::refs(p.get());
  {
    hand_built h(dict);
    h.conditions({"p"});
    h.edge(0, 0, bddtrue, h.acc({"p"}));
    std::uint32_t with_input = test::refs(p.get());
    {
      auto out = prune(h.aut.get());
      EXPECT_EQ(condition_names(out.get()), std::vector<std::string>{"p"});
    }
    // Destroying the copy must bring the count back to what the input alone holds.
    EXPECT_EQ(test::refs(p.get()), with_input);
  }
  // With the input gone too, only the holder's reference remains.
  EXPECT_EQ(test::refs(p.get()), before);
}

TEST(sccfilter, a_copy_of_a_wrapper_owns_the_variables_it_uses)
{
  // A degeneralization proxy registers only its acceptance variable.
  bdd_dict dict;
  // Both prune functions are checked on the same kind of wrapped input.
  for (bool states_only : {false, true})
    {
      test::wrapped_input in(dict);
      std::unique_ptr<tgba> out(states_only
                                  ? prune_sccs_states_only(in.proxy.get())
                                  : prune_sccs(in.proxy.get()));
      EXPECT_TRUE(in.p_held_after_the_inputs_go(out.get())) << states_only;
    }
}
