/*
 * Tests the explicit automata whose states carry number, string or formula labels. The tests cover
 * interning of states and the choice of initial state, the order of transitions, and how
 * conditions and acceptance minterms are kept in the shared bdd_dict. They also cover fusing of
 * parallel transitions, the state-based accepting test, state comparison and hashing, and the
 * assertions that fire on misuse. Each TEST builds its own bdd_dict and automata, so no state is
 * shared between tests. The helpers above the tests look up dictionary variables by name and
 * collect the conditions of a state's successors.
 */
#include "ltlast/allnodes.hh"
#include "support/automata.hh"
#include "support/death.hh"
#include "support/formulas.hh"
#include "support/timed_vocabulary.hh"
#include "ltlvisit/tostring.hh"
#include "tgba/tgbaexplicit.hh"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vesk;
using vesk::test::prop;

namespace
{
  // The variable that the dictionary map m gives proposition name.
  bdd
  var_of(const bdd_dict::formula_var_map& m, const char* name)
  {
    // Only the key pointer is needed for the lookup, so the reference that prop takes is dropped
    // right after find.
    ltl::formula* f = prop(name);
    auto i = m.find(f);
    f->release();
    EXPECT_NE(i, m.end());
    return bdd_ithvar(i->second);
  }

  // Tells whether automaton a has declared an acceptance condition for proposition name. The
  // temporary formula is released after the query, so reference counts are left as they were.
  template <typename A>
  bool
  has_acc(const A& a, const char* name)
  {
    ltl::formula* f = prop(name);
    bool res = a.has_acceptance_condition(f);
    f->release();
    return res;
  }

  // Conditions of the transitions leaving s, in list order.
  template <typename A>
  std::vector<bdd>
  conditions_from(const A& a, const state* s)
  {
    std::vector<bdd> res;
    tgba_succ_iterator* si = a.successors(s);
    for (si->to_first(); !si->done(); si->to_next())
      res.push_back(si->transition_condition());
    // The iterator from successors() is deleted here, as it is throughout these tests.
    delete si;
    return res;
  }

  // Even with no states, initial_state() creates a state on demand. Its label is 0, "empty" or the
  // true constant depending on the label kind, and later calls return the same pointer without
  // adding states.
  TEST(tgba_explicit, initial_state_of_an_empty_automaton_is_the_default_label)
  {
    bdd_dict dict;
    tgba_explicit_number n(&dict);
    tgba_explicit_string s(&dict);
    tgba_explicit_formula f(&dict);
    state* i = n.initial_state();
    EXPECT_EQ(n.get_label(i), 0);
    EXPECT_EQ(n.initial_state(), i);
    EXPECT_EQ(n.state_count(), 1u);
    EXPECT_EQ(s.get_label(s.initial_state()), "empty");
    EXPECT_EQ(s.state_to_string(s.initial_state()), "empty");
    EXPECT_EQ(f.get_label(f.initial_state()), ltl::constant::true_node());
    // The true constant prints as "1".
    EXPECT_EQ(f.state_to_string(f.initial_state()), "1");
  }

  // The source of the first appended transition becomes the initial state.
  TEST(tgba_explicit, first_interned_state_is_initial)
  {
    bdd_dict dict;
    tgba_explicit_string a(&dict);
    a.append_transition("p", "q");
    EXPECT_EQ(a.get_label(a.initial_state()), "p");
    auto* q = a.intern_state("q");
    EXPECT_EQ(a.state_count(), 2u);
    // Interning again finds the same state and creates nothing.
    EXPECT_EQ(a.intern_state("q"), q);
    EXPECT_EQ(a.state_count(), 2u);
    EXPECT_EQ(a.get_label(q), "q");
  }

  TEST(tgba_explicit, state_texts_of_the_three_label_kinds)
  {
    bdd_dict dict;
    tgba_explicit_number n(&dict);
    // Number labels print in decimal, with a sign when negative.
    EXPECT_EQ(n.state_to_string(n.intern_state(-3)), "-3");
    EXPECT_EQ(n.state_to_string(n.intern_state(120)), "120");
    tgba_explicit_formula f(&dict);
    ltl::formula* g =
      ltl::unop::intern(ltl::unop::G, prop("a"));
    // Formula labels print through ltl::formula_text, so G applied to a reads "Ga".
    EXPECT_EQ(f.state_to_string(f.intern_state(g)), ltl::formula_text(g));
    EXPECT_EQ(f.state_to_string(f.intern_state(g)), "Ga");
  }

  // The automaton holds exactly one reference per label. Interning a new formula consumes the
  // reference passed in, which is why share() is used. Interning an existing label takes nothing,
  // and destroying the automaton gives the reference back.
  TEST(tgba_explicit, formula_labels_hold_one_reference_per_state)
  {
    bdd_dict dict;
    ltl::formula* a = prop("a");
    std::uint32_t before = test::refs(a);
    {
      tgba_explicit_formula aut(&dict);
      aut.intern_state(a->share());
      EXPECT_EQ(test::refs(a), before + 1);
      // Interning an existing label leaves the reference with the caller.
      aut.intern_state(a);
      EXPECT_EQ(test::refs(a), before + 1);
    }
    EXPECT_EQ(test::refs(a), before);
    a->release();
  }

  // Conditions start as true and acceptance as false. Each conjoin_condition narrows the condition
  // and records the proposition as used by the automaton. Successors come back in append order.
  TEST(tgba_explicit, transitions_keep_insertion_order_and_point_at_states)
  {
    bdd_dict dict;
    tgba_explicit_number a(&dict);
    auto& t1 = a.append_transition(1, 2);
    a.conjoin_condition(t1, prop("a"));
    auto& t2 = a.append_transition(1, 3);
    a.conjoin_condition(t2, ltl::unop::intern(ltl::unop::Not, prop("a")));
    a.conjoin_condition(t2, prop("b"));
    bdd va = var_of(dict.var_map, "a");
    bdd vb = var_of(dict.var_map, "b");

    state* i = a.initial_state();
    tgba_succ_iterator* si = a.successors(i);
    si->to_first();
    EXPECT_EQ(si->destination(), a.intern_state(2));
    EXPECT_EQ(si->transition_condition(), va);
    EXPECT_EQ(si->transition_acceptance(), bddfalse);
    si->to_next();
    EXPECT_EQ(si->destination(), a.intern_state(3));
    // Two calls accumulate: !a, then b, gives !a & b.
    EXPECT_EQ(si->transition_condition(), (!va) & vb);
    si->to_next();
    EXPECT_TRUE(si->done());
    delete si;

    // condition_union is the OR of the conditions leaving i. condition_variables is the
    // conjunction of their supports: here a and b together.
    EXPECT_EQ(a.condition_union(i), va | ((!va) & vb));
    EXPECT_EQ(a.condition_variables(i), va & vb);
    ltl::formula* fb = prop("b");
    // The formula passed to conjoin_condition registered b as a variable used by this automaton.
    EXPECT_TRUE(dict.holds_proposition_var(fb, &a));
    fb->release();
  }

  // Each acceptance proposition gets an acc_map variable, and every transition holds a minterm
  // over all declared variables. t was marked before f2 existed, yet it ends as f1 & !f2. The full
  // set is the OR of the minterms, and the negation is the conjunction of every negated variable.
  TEST(tgba_explicit, acceptance_conditions_grow_as_minterms)
  {
    bdd_dict dict;
    tgba_explicit_number a(&dict);
    auto& t = a.append_transition(0, 1);
    a.mark_transition_acceptance(t, prop("f1"));
    auto& u = a.append_transition(1, 0);
    a.mark_transition_acceptance(u, prop("f2"));

    bdd f1 = var_of(dict.acc_map, "f1");
    bdd f2 = var_of(dict.acc_map, "f2");

    EXPECT_EQ(t.acceptance_conditions, f1 & (!f2));
    EXPECT_EQ(u.acceptance_conditions, (!f1) & f2);
    EXPECT_EQ(a.all_acceptance_conditions(), (f1 & (!f2)) | ((!f1) & f2));
    EXPECT_EQ(a.negated_acceptance_conditions(), (!f1) & (!f2));
    // Two propositions were declared, so the count is 2.
    EXPECT_EQ(a.number_of_acceptance_conditions(), 2u);
    EXPECT_TRUE(has_acc(a, "f1"));
    EXPECT_EQ(a.acceptance_condition_of(prop("f2")), (!f1) & f2);
  }

  // import copies another automaton's acceptance set and its negation. adopt is given only the
  // full set, yet it yields the same negation and registers g by name.
  TEST(tgba_explicit, import_and_adopt_take_over_another_set)
  {
    bdd_dict dict;
    tgba_explicit_number src(&dict);
    src.mark_transition_acceptance(src.append_transition(0, 0), prop("f"));
    src.mark_transition_acceptance(src.append_transition(0, 0), prop("g"));

    tgba_explicit_number imported(&dict);
    imported.import_acceptance_conditions(&src);
    EXPECT_EQ(imported.negated_acceptance_conditions(),
              src.negated_acceptance_conditions());
    EXPECT_EQ(imported.all_acceptance_conditions(),
              src.all_acceptance_conditions());

    tgba_explicit_number adopted(&dict);
    adopted.adopt_acceptance_conditions(src.all_acceptance_conditions());
    EXPECT_EQ(adopted.negated_acceptance_conditions(),
              src.negated_acceptance_conditions());
    EXPECT_TRUE(has_acc(adopted, "g"));
  }

  // Adding a BDD to a transition also declares the acceptance variables it mentions, so copy ends
  // with src's sets and knows f by name.
  TEST(tgba_explicit, add_acceptance_conditions_registers_the_variables)
  {
    bdd_dict dict;
    tgba_explicit_number src(&dict);
    src.mark_transition_acceptance(src.append_transition(0, 0), prop("f"));
    src.mark_transition_acceptance(src.append_transition(0, 0), prop("g"));
    bdd all = src.all_acceptance_conditions();

    tgba_explicit_number copy(&dict);
    auto& t = copy.append_transition(0, 0);
    copy.add_acceptance_conditions(t, all);
    EXPECT_EQ(t.acceptance_conditions, all);
    EXPECT_EQ(copy.negated_acceptance_conditions(),
              src.negated_acceptance_conditions());
    EXPECT_EQ(copy.all_acceptance_conditions(), all);
    EXPECT_TRUE(has_acc(copy, "f"));
  }

  // From one source, transitions with the same destination and acceptance are ORed into the first
  // of them, even when others lie between. A transition with different acceptance stays apart. For
  // p: a and c join in q's first slot, b to r stays second, and d marked f stays last. For q: a
  // and b join.
  TEST(tgba_explicit, fuse_parallel_transitions_merges_same_destination_and_acceptance)
  {
    bdd_dict dict;
    tgba_explicit_string aut(&dict);
    // owner is only an address to register variables under. claim_all_vars_of then hands them to
    // aut, and release_all_vars_of drops owner's claim, so aut alone keeps them registered.
    int owner;
    bdd a = test::prop_var(dict, "a", &owner);
    bdd b = test::prop_var(dict, "b", &owner);
    bdd c = test::prop_var(dict, "c", &owner);
    bdd d = test::prop_var(dict, "d", &owner);
    dict.claim_all_vars_of(&owner, &aut);
    dict.release_all_vars_of(&owner);

    auto* p = aut.intern_state("p");
    auto* q = aut.intern_state("q");
    auto* r = aut.intern_state("r");
    aut.conjoin_condition(aut.append_transition(p, q), a);
    aut.conjoin_condition(aut.append_transition(p, r), b);
    aut.conjoin_condition(aut.append_transition(p, q), c);
    auto& last = aut.append_transition(p, q);
    aut.conjoin_condition(last, d);
    aut.mark_transition_acceptance(last, prop("f"));
    bdd f = aut.all_acceptance_conditions();
    // A run of transitions to one destination, and a second state.
    aut.conjoin_condition(aut.append_transition(q, q), a);
    aut.conjoin_condition(aut.append_transition(q, q), b);

    aut.fuse_parallel_transitions();

    struct edge
    {
      bdd cond;
      const state* dst;
      bdd acc;
      // The defaulted equality compares the two BDDs and the destination pointer, so only an exact
      // match in list order passes.
      bool operator==(const edge&) const = default;
    };
    auto edges = [&](const state* s) {
      std::vector<edge> res;
      tgba_succ_iterator* si = aut.successors(s);
      for (si->to_first(); !si->done(); si->to_next())
        res.push_back({si->transition_condition(), si->destination(),
                       si->transition_acceptance()});
      delete si;
      return res;
    };
    std::vector<edge> expected_p = {{a | c, q, bddfalse}, {b, r, bddfalse},
                                    {d, q, f}};
    EXPECT_TRUE(edges(p) == expected_p);
    std::vector<edge> expected_q = {{a | b, q, bddfalse}};
    EXPECT_TRUE(edges(q) == expected_q);
  }

  // Fusing keeps transitions that reset different clocks apart, and joins
  // those that reset the same ones.
  TEST(tgba_explicit, fuse_parallel_transitions_keeps_resets_apart)
  {
    bdd_dict dict;
    test::timed_vocabulary vocab(dict);
    bdd a = vocab.event("a");
    bdd b = vocab.event("b");
    // constraint returns the condition BDD together with the clock it constrains, which
    // vocab.reset then turns into a reset variable.
    auto [x_le_1, x] = vocab.constraint(ltl::tbinop::TU_LEQ, "x<=1");
    auto [y_ge_2, y] = vocab.constraint(ltl::tbinop::TU_GEQ, "y>=2");
    bdd reset_x = vocab.reset(x);
    bdd reset_y = vocab.reset(y);
    tgba_explicit_number aut(&dict);
    const bdd conds[] = {a & x_le_1, b & reset_x, b & !a & x_le_1,
                         a & y_ge_2 & reset_x, reset_x & reset_y,
                         (!a) & reset_x};
    for (const bdd& cond : conds)
      aut.conjoin_condition(aut.append_transition(0, 0), cond);

    aut.fuse_parallel_transitions();

    std::vector<bdd> got;
    tgba_succ_iterator* si = aut.successors(aut.initial_state());
    for (si->to_first(); !si->done(); si->to_next())
      got.push_back(si->transition_condition());
    delete si;
    // Grouped by the clocks they reset: the first and third reset none and join in the first slot.
    // The second, fourth and sixth reset only x and join in the second slot. The fifth resets both
    // x and y and stays alone.
    std::vector<bdd> expected = {
      (a | (b & !a)) & x_le_1, (b | (a & y_ge_2) | !a) & reset_x,
      reset_x & reset_y};
    EXPECT_EQ(got, expected);
  }

  // The package gives constants a support of false; a true or false
  // condition must not wipe out the other variables.
  TEST(tgba_explicit, constant_conditions_use_no_variable)
  {
    bdd_dict dict;
    tgba_explicit_number aut(&dict);
    // This transition keeps condition true, which adds no variable, so state 0 reports only a.
    aut.append_transition(0, 0);
    aut.conjoin_condition(aut.append_transition(0, 1), prop("a"));
    auto& none = aut.append_transition(1, 1);
    // A false condition and false acceptance on state 1 give it an empty conjunction of supports,
    // which is true, and leave the acceptance set empty: negated true, all false.
    aut.conjoin_condition(none, bddfalse);
    aut.add_acceptance_conditions(none, bddfalse);
    bdd va = var_of(dict.var_map, "a");
    EXPECT_EQ(aut.condition_variables(aut.intern_state(0)), va);
    EXPECT_EQ(aut.condition_variables(aut.intern_state(1)), bddtrue);
    EXPECT_EQ(aut.negated_acceptance_conditions(), bddtrue);
    EXPECT_EQ(aut.all_acceptance_conditions(), bddfalse);
  }

  // transition_at gives writable access to the record the iterator points at. The change shows
  // through the iterator at once, so the iterator reads the stored record.
  TEST(tgba_explicit, transition_at_edits_the_record_under_an_iterator)
  {
    bdd_dict dict;
    tgba_explicit_number aut(&dict);
    aut.append_transition(0, 1);
    tgba_succ_iterator* si = aut.successors(aut.initial_state());
    si->to_first();
    aut.transition_at(si).condition = bddfalse;
    EXPECT_EQ(si->transition_condition(), bddfalse);
    delete si;
  }

  // State 0, whose outgoing transition is marked, is accepting. State 1, with only an unmarked
  // transition, is not, and neither is state 2, which has none.
  TEST(sba_explicit, accepting_states_look_at_their_first_transition)
  {
    bdd_dict dict;
    sba_explicit_number aut(&dict);
    aut.mark_transition_acceptance(aut.append_transition(0, 1), prop("f"));
    aut.append_transition(1, 0);
    aut.intern_state(2);
    EXPECT_TRUE(aut.is_accepting_state(aut.intern_state(0)));
    EXPECT_FALSE(aut.is_accepting_state(aut.intern_state(1)));
    // No transition at all.
    EXPECT_FALSE(aut.is_accepting_state(aut.intern_state(2)));
  }

  // compare yields 0 for the same state. For distinct states it yields 1 when the receiver's
  // address is lower and -1 otherwise. duplicate returns the pointer itself, and the hash is the
  // address.
  TEST(state_explicit, compare_orders_by_address_and_hashes_the_address)
  {
    bdd_dict dict;
    tgba_explicit_number aut(&dict);
    auto* x = aut.intern_state(1);
    auto* y = aut.intern_state(2);
    EXPECT_EQ(x->compare(x), 0);
    EXPECT_EQ(x->compare(y), x < y ? 1 : -1);
    EXPECT_EQ(y->compare(x), -x->compare(y));
    EXPECT_EQ(x->duplicate(), x);
    EXPECT_EQ(x->hash_value(), reinterpret_cast<std::size_t>(x));
    // Releasing an explicit state does not free it: its label can still be read afterwards.
    x->release();
    EXPECT_EQ(aut.get_label(x), 1);
  }

  // Each death check matches the text of an assertion in tgbaexplicit.hh. Misuse here means a
  // state of another label kind, a state of another automaton of the same kind, or an undeclared
  // acceptance proposition. It also means an iterator read past its end, or an iterator passed to
  // an automaton of another type.
  TEST(tgba_explicit_death, contract_violations)
  {
    bdd_dict dict;
    tgba_explicit_number numbers(&dict);
    tgba_explicit_number other(&dict);
    tgba_explicit_string strings(&dict);
    state* n = numbers.initial_state();
    state* s = strings.initial_state();
    state* foreign = other.initial_state();
    EXPECT_DEATH(numbers.get_label(s),
                 test::failed_assertion("tgbaexplicit.hh", "se"));
    EXPECT_DEATH(numbers.state_to_string(s),
                 test::failed_assertion("tgbaexplicit.hh", "se"));
    EXPECT_DEATH(numbers.get_label(foreign),
                 test::failed_assertion_in(
                   "tgbaexplicit.hh",
                   "explicit_graph<State, Type>::get_label"));
    EXPECT_DEATH(n->compare(s),
                 test::failed_assertion("tgbaexplicit.hh", "s"));
    EXPECT_DEATH(numbers.successors(s),
                 test::failed_assertion("tgbaexplicit.hh", "s"));
    EXPECT_DEATH(numbers.acceptance_condition_of(prop("f")),
                 test::failed_assertion("tgbaexplicit.hh",
                                        "this->has_acceptance_condition(f)"));
    // numbers has no transitions, so the iterator is done right after to_first.
    tgba_succ_iterator* si = numbers.successors(n);
    si->to_first();
    EXPECT_DEATH(si->destination(),
                 test::failed_assertion("tgbaexplicit.hh", "!done()"));
    EXPECT_DEATH(si->transition_condition(),
                 test::failed_assertion("tgbaexplicit.hh", "!done()"));
    EXPECT_DEATH(strings.transition_at(si),
                 test::failed_assertion("tgbaexplicit.hh", "tmp"));
    delete si;
  }

  // import must go into an automaton with no conditions of its own. adopt dies once
  // all_acceptance_conditions has been queried, even though no condition was declared.
  TEST(tgba_explicit_death, import_into_an_automaton_with_conditions)
  {
    bdd_dict dict;
    tgba_explicit_number src(&dict);
    src.mark_transition_acceptance(src.append_transition(0, 0), prop("f"));
    tgba_explicit_number dst(&dict);
    dst.mark_transition_acceptance(dst.append_transition(0, 0), prop("g"));
    EXPECT_DEATH(dst.import_acceptance_conditions(&src),
                 test::failed_assertion_in("tgbaexplicit.hh",
                                           "import_acceptance_conditions"));
    tgba_explicit_number computed(&dict);
    computed.all_acceptance_conditions();
    EXPECT_DEATH(computed.adopt_acceptance_conditions(
                   src.all_acceptance_conditions()),
                 test::failed_assertion_in("tgbaexplicit.hh",
                                           "adopt_acceptance_conditions"));
  }
}
