/*
 * Checks the proxies that reduce generalized acceptance to one condition: tgba_tba_proxy puts it
 * on transitions and tgba_sba_proxy puts it on states. A proxy state pairs a wrapped state with
 * the condition the cycle waits for next, printed as {Acc[...]}. A transition carrying that
 * condition moves the wait along the cycle, and a transition that completes the cycle is
 * accepting. A breadth-first lister turns each proxy into lines that are compared with tables of
 * cases. Further tests cover successor order, the joining of transitions that reset clocks,
 * reset_cube, forwarding to the wrapped automaton, release of wrapped states, the acceptance
 * variable registration, and assertions on foreign states.
 */
#include "ltlast/allnodes.hh"
#include "support/automata.hh"
#include "support/death.hh"
#include "support/formulas.hh"
#include "support/timed_vocabulary.hh"
#include "tgba/bddprint.hh"
#include "tgba/resetcube.hh"
#include "tgba/tgbaexplicit.hh"
#include "tgba/tgbatba.hh"
#include "tgbaalgos/reachiter.hh"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace vesk;
using vesk::test::prop;

namespace
{
  // A breadth-first listing of an automaton: "<n> <text>[ acc]" per state
  // ("acc" for accepting states of a state-based proxy) and
  // "<n>-><m> <condition>[ acc]" per transition ("acc" when it carries
  // acceptance conditions).
  class lister : public tgba_reachable_iterator_breadth_first
  {
  public:
    // The cast yields null unless a is a state-based proxy, so " acc" on a state line only ever
    // appears for that proxy.
    explicit lister(const tgba* a)
      : tgba_reachable_iterator_breadth_first(a),
        sba_(dynamic_cast<const tgba_sba_proxy*>(a))
    {
    }

    void
    on_state(const state* s, int n, tgba_succ_iterator*) override
    {
      // n is the number the breadth-first traversal gives the state; the tables show the initial
      // state as 1.
      std::string line =
        std::to_string(n) + " " + automaton_->state_to_string(s);
      if (sba_ && sba_->is_accepting_state(s))
        line += " acc";
      lines.push_back(line);
    }

    void
    on_transition(const state*, int in, const state*, int out,
                  const tgba_succ_iterator* si) override
    {
      // The condition is printed as a formula, such as "a | b", or "1" for bddtrue.
      std::string line =
        std::to_string(in) + "->" + std::to_string(out) + " "
        + format_bdd_as_formula(automaton_->get_dict(),
                                si->transition_condition());
      if (si->transition_acceptance() != bddfalse)
        line += " acc";
      lines.push_back(line);
    }

    std::vector<std::string> lines;

  private:
    const tgba_sba_proxy* sba_;
  };

  // Returns the lines in the order the traversal visits states and transitions.
  std::vector<std::string>
  listing(const tgba* a)
  {
    lister l(a);
    l.traverse();
    return l.lines;
  }

  struct edge
  {
    int src;
    int dst;
    const char* cond;   // a proposition, "!" and a proposition, or null
    const char* acc;    // an acceptance condition or null
  };

  // One wrapped automaton, given as edges, with its expected listing under each proxy.
  struct proxy_case
  {
    const char* name;
    std::vector<edge> edges;
    std::vector<std::string> tba;
    std::vector<std::string> sba;
  };

  // gtest prints a failing parameter through this overload, so only the case name appears.
  void
  PrintTo(const proxy_case& c, std::ostream* os)
  {
    *os << c.name;
  }

  // Appends each edge in order. A null condition leaves the transition on true (printed "1"), and
  // a null acceptance leaves it unmarked.
  void
  fill(tgba_explicit_number& aut, const std::vector<edge>& edges)
  {
    for (const edge& e : edges)
      {
        auto& t = aut.append_transition(e.src, e.dst);
        if (e.cond)
          {
            std::string c = e.cond;
            // A leading '!' negates the proposition that follows; a condition string is expected
            // to be non-empty.
            bool neg = c[0] == '!';
            ltl::formula* f = prop(neg ? c.substr(1) : c);
            if (neg)
              f = ltl::unop::intern(ltl::unop::Not, f);
            aut.conjoin_condition(t, f);
          }
        if (e.acc)
          aut.mark_transition_acceptance(t, prop(e.acc));
      }
  }

  // Wrapped states are named 0, 1, … while the listings number proxy states from 1. In
  // one_condition's state-based listing, wrapped state 1 appears twice: as 2, which is accepting,
  // and as 3, which waits on f. Wrapped state 0 likewise appears as 1 and 4.
  const proxy_case proxy_cases[] = {
    // Without acceptance conditions every transition and every state of
    // the proxies is accepting.
    {"no_acceptance",
     {{0, 1, "a", nullptr}, {1, 0, nullptr, nullptr}, {1, 1, "!a", nullptr}},
     {"1 0", "1->2 a acc", "2 1", "2->2 !a acc", "2->1 1 acc"},
     {"1 0 acc", "1->2 a acc", "2 1 acc", "2->2 !a acc", "2->1 1 acc"}},
    // One condition f: a transition that carries f, or whose destination's
    // transitions all carry f, completes the cycle.
    {"one_condition",
     {{0, 1, "a", "f"}, {1, 0, "b", nullptr}, {1, 1, "!b", nullptr}},
     {"1 0 {Acc[f]}", "1->2 a acc", "2 1 {Acc[f]}", "2->1 b acc", "2->2 !b"},
     {"1 0 {Acc[f]}", "1->2 a", "2 1 acc", "2->3 !b acc", "2->4 b acc",
      "3 1 {Acc[f]}", "3->4 b", "3->3 !b", "4 0 acc", "4->3 a acc"}},
    // A self-loop carrying every condition puts the state-based initial
    // state at the accepting position.
    {"accepting_initial_loop",
     {{0, 0, "a", "f"}, {0, 1, "!a", nullptr}, {1, 1, nullptr, nullptr}},
     {"1 0 {Acc[f]}", "1->1 a acc", "1->2 !a", "2 1 {Acc[f]}", "2->2 1"},
     {"1 0 acc", "1->2 !a acc", "1->1 a acc", "2 1 {Acc[f]}", "2->2 1"}},
    // Two transitions to one proxy state with one flag are reported once.
    {"parallel_transitions",
     {{0, 1, "a", nullptr}, {0, 1, "b", nullptr}, {1, 1, nullptr, nullptr}},
     {"1 0", "1->2 a | b acc", "2 1", "2->2 1 acc"},
     {"1 0 acc", "1->2 a | b acc", "2 1 acc", "2->2 1 acc"}},
    // The cycle follows the order in which bdd_satone yields the minterms:
    // here g before f.
    {"two_conditions",
     {{0, 1, nullptr, "f"}, {0, 0, nullptr, nullptr}, {1, 0, nullptr, "g"},
      {1, 1, nullptr, nullptr}},
     {"1 0 {Acc[g]}", "1->2 1", "1->1 1", "2 1 {Acc[g]}", "2->3 1", "2->2 1",
      "3 0 {Acc[f]}", "3->2 1 acc", "3->3 1"},
     {"1 0 {Acc[g]}", "1->2 1", "1->1 1", "2 1 {Acc[g]}", "2->3 1", "2->2 1",
      "3 0 {Acc[f]}", "3->4 1", "3->3 1", "4 1 acc", "4->2 1 acc",
      "4->3 1 acc"}},
  };

  class proxy_listing : public testing::TestWithParam<proxy_case>
  {
  };

  TEST_P(proxy_listing, transition_based)
  {
    bdd_dict dict;
    tgba_explicit_number aut(&dict);
    fill(aut, GetParam().edges);
    tgba_tba_proxy proxy(&aut);
    EXPECT_EQ(listing(&proxy), GetParam().tba);
    // Both proxies expose exactly one condition, whatever the wrapped automaton has.
    EXPECT_EQ(proxy.number_of_acceptance_conditions(), 1u);
  }

  TEST_P(proxy_listing, state_based)
  {
    bdd_dict dict;
    tgba_explicit_number aut(&dict);
    fill(aut, GetParam().edges);
    tgba_sba_proxy proxy(&aut);
    EXPECT_EQ(listing(&proxy), GetParam().sba);
    EXPECT_EQ(proxy.number_of_acceptance_conditions(), 1u);
  }

  // Naming each instance after its case gives test names such as
  // proxy_listing.state_based/one_condition.
  INSTANTIATE_TEST_SUITE_P(cases, proxy_listing, testing::ValuesIn(proxy_cases),
                           [](const auto& info) { return info.param.name; });

  // Accepting successors come first, newest first; the others follow in
  // creation order.
  TEST(tgba_tba_proxy, report_order_of_successors)
  {
    bdd_dict dict;
    tgba_explicit_number aut(&dict);
    // The edges to 1, 3 and 5 carry f; those to 2 and 4 do not.
    fill(aut, {{0, 1, nullptr, "f"}, {0, 2, nullptr, nullptr},
               {0, 3, nullptr, "f"}, {0, 4, nullptr, nullptr},
               {0, 5, nullptr, "f"}});
    for (int i = 1; i <= 5; ++i)
      aut.append_transition(i, i);
    tgba_tba_proxy proxy(&aut);
    state* init = proxy.initial_state();
    tgba_succ_iterator* si = proxy.successors(init);
    std::vector<std::string> order;
    for (si->to_first(); !si->done(); si->to_next())
      {
        state* d = si->destination();
        order.push_back(proxy.state_to_string(d)
                        + (si->transition_acceptance() == bddfalse ? ""
                                                                   : " acc"));
        d->release();
      }
    // The caller owns the iterator returned by successors().
    delete si;
    init->release();
    // With only one condition, every destination waits on f again. The accepting entries 5, 3, 1
    // come first, then 2 and 4.
    std::vector<std::string> expected = {
      "5 {Acc[f]} acc", "3 {Acc[f]} acc", "1 {Acc[f]} acc", "2 {Acc[f]}",
      "4 {Acc[f]}"};
    EXPECT_EQ(order, expected);
  }

  // Transitions to one proxy state with one flag join only when they
  // reset the same clocks: ORing a condition that resets x0 into one that
  // does not would drop the reset or make it optional.
  struct reset_case
  {
    const char* name;
    bool state_based;
    bool accepting;   // the wrapped loops carry the acceptance condition
  };

  void
  PrintTo(const reset_case& c, std::ostream* os)
  {
    *os << c.name;
  }

  class proxy_resets : public testing::TestWithParam<reset_case>
  {
  };

  TEST_P(proxy_resets, transitions_with_other_resets_stay_apart)
  {
    const reset_case& c = GetParam();
    bdd_dict dict;
    // timed_vocabulary registers events, clock constraints and clock resets in dict.
    test::timed_vocabulary vocab(dict);
    bdd a = vocab.event("a");
    bdd b = vocab.event("b");
    auto [x_le_1, x] = vocab.constraint(ltl::tbinop::TU_LEQ, "x<=1");
    bdd reset_x = vocab.reset(x);
    tgba_explicit_number aut(&dict);
    // Three self-loops: the first resets nothing, the second resets x, and the third resets
    // nothing.
    const bdd conds[] = {a & x_le_1, b & x_le_1 & reset_x, b & !a & x_le_1};
    for (const bdd& cond : conds)
      {
        auto& t = aut.append_transition(0, 0);
        aut.conjoin_condition(t, cond);
        if (c.accepting)
          aut.mark_transition_acceptance(t, prop("f"));
      }
    std::unique_ptr<tgba> proxy;
    if (c.state_based)
      proxy = std::make_unique<tgba_sba_proxy>(&aut);
    else
      proxy = std::make_unique<tgba_tba_proxy>(&aut);

    state* init = proxy->initial_state();
    tgba_succ_iterator* si = proxy->successors(init);
    std::vector<bdd> got;
    for (si->to_first(); !si->done(); si->to_next())
      {
        state* d = si->destination();
        // Every loop leads back to the proxy's initial state. The proxy returns the same object
        // for equal states, so the pointers match.
        EXPECT_EQ(d, init);
        // With no conditions every transition is accepting; with f the single loop completes the
        // cycle.
        EXPECT_NE(si->transition_acceptance(), bddfalse);
        got.push_back(si->transition_condition());
        d->release();
      }
    delete si;
    init->release();
    // Both entries are accepting, so the newer one is reported first; the
    // third transition resets nothing and joins the first.
    std::vector<bdd> expected = {b & x_le_1 & reset_x,
                                 (a | (b & !a)) & x_le_1};
    EXPECT_EQ(got, expected);
  }

  // All four combinations of proxy kind and marked loops.
  INSTANTIATE_TEST_SUITE_P(
    cases, proxy_resets,
    testing::Values(reset_case{"transition_based", false, false},
                    reset_case{"state_based", true, false},
                    reset_case{"transition_based_accepting", false, true},
                    reset_case{"state_based_accepting", true, true}),
    [](const auto& info) { return std::string(info.param.name); });

  TEST(reset_cube, keeps_only_the_clock_reset_variables)
  {
    bdd_dict dict;
    test::timed_vocabulary vocab(dict);
    bdd a = vocab.event("a");
    auto [x_le_1, x] = vocab.constraint(ltl::tbinop::TU_LEQ, "x<=1");
    auto [y_ge_2, y] = vocab.constraint(ltl::tbinop::TU_GEQ, "y>=2");
    bdd reset_x = vocab.reset(x);
    bdd reset_y = vocab.reset(y);
    // reset_cube keeps the conjunction of the reset variables. It gives bddtrue when there are
    // none, bddfalse included.
    EXPECT_EQ(reset_cube(bddtrue, &dict), bddtrue);
    EXPECT_EQ(reset_cube(bddfalse, &dict), bddtrue);
    EXPECT_EQ(reset_cube(a & !x_le_1 & y_ge_2, &dict), bddtrue);
    EXPECT_EQ(reset_cube(a & x_le_1 & reset_y, &dict), reset_y);
    // The disjunction of event and constraint is dropped, and only the two resets remain.
    EXPECT_EQ(reset_cube((a | y_ge_2) & reset_x & reset_y, &dict),
              reset_x & reset_y);
  }

  TEST(tgba_tba_proxy, forwards_to_the_wrapped_automaton)
  {
    bdd_dict dict;
    tgba_explicit_number aut(&dict);
    fill(aut, {{0, 1, "a", "f"}, {0, 0, "b", nullptr}});
    tgba_sba_proxy proxy(&aut);
    state* init = proxy.initial_state();
    // Repeated queries return the same object, so states can be compared by pointer here.
    EXPECT_EQ(proxy.initial_state(), init);
    EXPECT_EQ(proxy.get_dict(), &dict);
    EXPECT_EQ(proxy.condition_union(init),
              aut.condition_union(aut.initial_state()));
    EXPECT_EQ(proxy.condition_variables(init),
              aut.condition_variables(aut.initial_state()));
    // Projecting onto the proxy gives the state itself, and projecting onto the wrapped automaton
    // gives that automaton's initial state object.
    EXPECT_EQ(proxy.projected_state(init, &proxy), init);
    EXPECT_EQ(proxy.projected_state(init, &aut), aut.initial_state());
    // With a single condition, negation is plain complement.
    EXPECT_EQ(proxy.negated_acceptance_conditions(),
              !proxy.all_acceptance_conditions());
    EXPECT_EQ(init->compare(init), 0);
    // duplicate() returns the same object.
    EXPECT_EQ(init->duplicate(), init);
  }

  // Over an automaton that allocates a state per query, every wrapped
  // state the proxy obtains is given back once the proxy is gone.
  TEST(tgba_tba_proxy, gives_every_wrapped_state_back)
  {
    bdd_dict dict;
    int owner;
    bdd f = test::acc_var(dict, "f", &owner);
    // Wrapped state 1 is entered both marked and unmarked, and state 2 has a marked loop, so the
    // proxy needs several pairs per wrapped state.
    test::graph_automaton aut(&dict, 0,
                              {{0, 1, bddtrue, f}, {1, 0}, {1, 2}, {2, 2, bddtrue, f},
                               {2, 1}},
                              f, !f);
    dict.claim_all_vars_of(&owner, &aut);
    dict.release_all_vars_of(&owner);
    {
      tgba_sba_proxy proxy(&aut);
      std::vector<std::string> l = listing(&proxy);
      EXPECT_FALSE(l.empty());
      // While the proxy lives, it still holds wrapped states.
      EXPECT_GT(aut.live(), 0);
    }
    EXPECT_EQ(aut.live(), 0);
  }

  TEST(tgba_tba_proxy, proxies_claim_one_acceptance_variable_each)
  {
    bdd_dict dict;
    tgba_explicit_number aut(&dict);
    fill(aut, {{0, 0, nullptr, "f"}});
    {
      tgba_tba_proxy p1(&aut);
      // The proxy registers its single acceptance variable under the true formula.
      EXPECT_TRUE(dict.holds_acceptance_var(ltl::constant::true_node(), &p1));
    }
    // The proxy's registration is gone with it.
    EXPECT_EQ(dict.acc_map.count(ltl::constant::true_node()), 0u);
  }

  TEST(tgba_tba_proxy_death, foreign_states_are_refused)
  {
    bdd_dict dict;
    tgba_explicit_number aut(&dict);
    fill(aut, {{0, 0, nullptr, nullptr}});
    tgba_sba_proxy proxy(&aut);
    state* foreign = aut.initial_state();
    state* init = proxy.initial_state();
    // Each query with a state the proxy did not build trips an assertion in tgbatba.cc;
    // projected_state fails on a different one.
    EXPECT_DEATH(init->compare(foreign),
                 test::failed_assertion("tgbatba.cc", "o"));
    EXPECT_DEATH(proxy.successors(foreign),
                 test::failed_assertion("tgbatba.cc", "s"));
    EXPECT_DEATH(proxy.state_to_string(foreign),
                 test::failed_assertion("tgbatba.cc", "s"));
    EXPECT_DEATH(proxy.is_accepting_state(foreign),
                 test::failed_assertion("tgbatba.cc", "s"));
    EXPECT_DEATH(proxy.projected_state(foreign, &aut),
                 test::failed_assertion("tgbatba.cc", "s2"));
  }
}
