/*
 * Tests taa_tgba, whose states are sets of labelled states. The successors of a set are built by
 * choosing one transition for each member, conjoining their conditions and joining their
 * destination sets. Choices that reach the same set are merged. A fixture builds a string-labelled
 * automaton on its own dictionary, and add creates a transition with an optional parsed condition
 * and acceptance mark. The checks cover set texts, the empty set, members that block, choice
 * order, merging, contradiction skipping, state comparison, label reference counts, and assertions
 * on foreign states and exhausted iterators.
 */
#include "support/automata.hh"
#include "support/death.hh"
#include "support/formula_reader.hh"
#include "support/formulas.hh"
#include "tgba/bdddict.hh"
#include "tgba/taatgba.hh"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace vesk;

namespace
{
  using listed = test::listed_transition;

  // a, b and the acceptance conditions f and g of one automaton.
  struct taa_fixture : testing::Test
  {
    // Members are built in declaration order, so d exists before aut is given its address.
    taa_fixture() : aut(&d) {}

    using transition = taa_tgba::transition;

    // Creates a transition from src to the set dst. A condition, when given, is parsed and
    // conjoined into it; a mark, when given, adds that proposition as an acceptance condition.
    transition*
    add(const std::string& src, const std::vector<std::string>& dst,
        const char* cond = nullptr, const char* mark = nullptr)
    {
      transition* t = aut.create_transition(src, dst);
      if (cond)
        aut.conjoin_condition(t, test::read(cond));
      if (mark)
        aut.add_acceptance_condition(t, test::prop(mark));
      return t;
    }

    // BDD of the proposition name in d.
    bdd lit(const char* name) { return test::literal(d, name); }

    // BDD of the acceptance variable registered in d under name.
    bdd acc(const char* name) { return test::registered_acc_var(d, name); }

    bdd_dict d;
    taa_tgba_string aut;
  };

  TEST_F(taa_fixture, texts_of_sets)
  {
    add("x", {"y", "z"});
    add("y", {});
    aut.set_init_state(std::vector<std::string>{"z", "x"});
    state* i = aut.initial_state();
    // Members in the order the states were created.
    EXPECT_EQ(aut.state_to_string(i), "{x,z}");
    i->release();
    // No mark was added, so the automaton has no acceptance condition at all.
    EXPECT_EQ(aut.all_acceptance_conditions(), bddfalse);
    EXPECT_EQ(aut.number_of_acceptance_conditions(), 0u);
  }

  TEST_F(taa_fixture, the_empty_set_has_one_true_successor)
  {
    add("x", {}, "a", "f");
    // x is created by add but is not in the initial set; its mark f is still registered.
    aut.set_init_state(std::vector<std::string>{});
    state* i = aut.initial_state();
    EXPECT_EQ(aut.state_to_string(i), "{}");
    // The empty set's single successor reports f, as expected here, which is every acceptance
    // condition of this automaton.
    EXPECT_EQ(test::transitions_from(aut, i),
              (std::vector<listed>{{"{}", bddtrue, acc("f")}}));
    // The true condition of that one successor is the whole union.
    EXPECT_EQ(aut.condition_union(i), bddtrue);
    i->release();
  }

  TEST_F(taa_fixture, a_member_without_transition_blocks_the_set)
  {
    add("x", {"x"}, "a");
    add("y", {"x"});
    // z is never the source of a transition, so the set {x,z} cannot choose anything for it.
    aut.set_init_state(std::vector<std::string>{"x", "z"});
    state* i = aut.initial_state();
    EXPECT_TRUE(test::transitions_from(aut, i).empty());
    i->release();
  }

  // Choices combine one transition of each member; the member with the
  // most transitions varies fastest.  Destination members without
  // transitions are left out.
  TEST_F(taa_fixture, combinations_in_choice_order)
  {
    add("x", {"x"}, "a");
    add("x", {"dead"}, "!a");
    add("y", {"y"}, "b");
    // x has two transitions and y one.
    aut.set_init_state(std::vector<std::string>{"x", "y"});
    state* i = aut.initial_state();
    bdd a = lit("a");
    bdd b = lit("b");
    // y has one transition, so it is combined first.
    EXPECT_EQ(test::transitions_from(aut, i),
              (std::vector<listed>{{"{x,y}", a & b, bddfalse},
                                   {"{y}", (!a) & b, bddfalse}}));
    // The two conditions a & b and !a & b join to b.
    EXPECT_EQ(aut.condition_union(i), b);
    // Only a and b occur in the conditions.
    EXPECT_EQ(aut.condition_variables(i), bdd_support(a & b));
    i->release();
  }

  // Two choices that give one destination merge: equal conditions keep
  // the common marks, equal marks join their conditions.
  TEST_F(taa_fixture, equal_destinations_merge)
  {
    add("x", {"z"}, "a", "f");
    add("x", {"z"}, "a", "g");
    add("y", {"z"}, "b", "f");
    add("y", {"z"}, "!b", "f");
    add("z", {"z"});
    aut.set_init_state(std::vector<std::string>{"x"});
    // Each condition is in minterm form: its own variable with the others negated.
    bdd all = aut.all_acceptance_conditions();
    bdd f = acc("f");
    bdd g = acc("g");
    EXPECT_EQ(all, (f & !g) | (g & !f));
    state* i = aut.initial_state();
    // Marks f and g intersect to nothing: both conditions reported.
    EXPECT_EQ(test::transitions_from(aut, i),
              (std::vector<listed>{{"{z}", lit("a"), all}}));
    i->release();
    aut.set_init_state(std::vector<std::string>{"y"});
    i = aut.initial_state();
    // From y the conditions b and !b, both marked f, join to true. As the expected values show,
    // the reported acceptance is the conditions outside the merged marks: marks {f} give g & !f,
    // and the empty intersection from x gave all.
    EXPECT_EQ(test::transitions_from(aut, i),
              (std::vector<listed>{{"{z}", bddtrue, g & !f}}));
    i->release();
  }

  // Once a prefix of choices contradicts, every choice that shares it is
  // skipped.
  TEST_F(taa_fixture, contradictory_prefixes_are_skipped)
  {
    // x has two transitions and y three, so y's choice varies fastest.
    add("x", {"x"}, "a");
    add("x", {"x"}, "!a");
    add("y", {"y"}, "!a");
    add("y", {"u"}, "a & b");
    add("y", {"v"}, "a & !b");
    add("u", {"u"});
    add("v", {"v"});
    aut.set_init_state(std::vector<std::string>{"x", "y"});
    state* i = aut.initial_state();
    bdd a = lit("a");
    bdd b = lit("b");
    // Trace: x's a with y's !a contradicts, with a & b it gives {x,u}, with a & !b it gives {x,v}.
    // x's !a with y's !a gives {x,y}, and x's !a with the remaining y transitions contradicts.
    EXPECT_EQ(test::transitions_from(aut, i),
              (std::vector<listed>{{"{x,u}", a & b, bddfalse},
                                   {"{x,v}", a & !b, bddfalse},
                                   {"{x,y}", !a, bddfalse}}));
    i->release();
  }

  TEST_F(taa_fixture, set_states_compare_by_members)
  {
    add("x", {"x", "y"});
    add("x", {"x"});
    add("y", {"y"});
    aut.set_init_state(std::vector<std::string>{"x"});
    state* i = aut.initial_state();
    std::unique_ptr<tgba_succ_iterator> it(aut.successors(i));
    // The first successor of {x} is {x,y}, the second is {x}.
    it->to_first();
    state* xy = it->destination();
    it->to_next();
    state* x = it->destination();
    it.reset();
    // Sets compare by their members: the successor {x} equals the initial state {x} and hashes
    // alike.
    EXPECT_EQ(x->compare(i), 0);
    EXPECT_EQ(x->hash_value(), i->hash_value());
    EXPECT_GT(xy->compare(x), 0);
    EXPECT_LT(x->compare(xy), 0);
    // A duplicate compares equal to the state it was copied from.
    state* copy = xy->duplicate();
    EXPECT_EQ(copy->compare(xy), 0);
    state* icopy = i->duplicate();
    EXPECT_EQ(icopy->compare(i), 0);
    for (state* s : {i, xy, x, copy, icopy})
      s->release();
  }

  TEST(taa_tgba_formula, labels_are_formulas_with_one_reference)
  {
    bdd_dict d;
    // test::read returns a formula whose reference the test releases at the end.
    ltl::formula* p = test::read("a U b");
    ltl::formula* q = test::read("b");
    {
      taa_tgba_formula aut(&d);
      aut.create_transition(p, std::vector<const ltl::formula*>{p, q});
      aut.set_init_state(p);
      // p is source, destination and initial state, yet the automaton holds just one extra
      // reference.
      EXPECT_EQ(test::refs(p), 2u);
      state* i = aut.initial_state();
      // q has no transition: it is left out of the destination.
      std::vector<listed> l = test::transitions_from(aut, i);
      ASSERT_EQ(l.size(), 1u);
      EXPECT_EQ(l[0].dest, "{a U b}");
      EXPECT_EQ(aut.state_to_string(i), "{a U b}");
      i->release();
    }
    // Destroying the automaton gives that reference back.
    EXPECT_EQ(test::refs(p), 1u);
    p->release();
    q->release();
  }

  TEST(taa_tgba_death, contract_violations)
  {
    bdd_dict d;
    taa_tgba_string aut(&d);
    // Asking for the initial state before set_init_state fails the assertion.
    EXPECT_DEATH(aut.initial_state(),
                 test::failed_assertion_in("taatgba.cc",
                                           "taa_tgba::initial_state"));
    aut.create_transition("x", "x");
    aut.set_init_state("x");
    taa_tgba_string other(&d);
    other.create_transition("y", "y");
    other.set_init_state("y");
    // A graph automaton supplies a state of another type, used as the foreign state below.
    test::graph_automaton g(nullptr, 0, {});
    state* foreign = g.initial_state();
    state* i = aut.initial_state();
    state* j = other.initial_state();
    // Each query refuses a state that is not one of this automaton's sets.
    EXPECT_DEATH(aut.successors(foreign),
                 test::failed_assertion("taatgba.cc", "s"));
    EXPECT_DEATH(aut.state_to_string(foreign),
                 test::failed_assertion("taatgba.hh", "se"));
    EXPECT_DEATH(aut.condition_union(foreign),
                 test::failed_assertion("taatgba.cc", "se"));
    EXPECT_DEATH(aut.condition_variables(foreign),
                 test::failed_assertion("taatgba.cc", "se"));
    EXPECT_DEATH(i->compare(foreign),
                 test::failed_assertion("taatgba.cc", "o"));
    // j is a set of the same type but from another automaton, and its label is unknown here.
    EXPECT_DEATH(aut.state_to_string(j),
                 test::failed_assertion_in(
                   "taatgba.hh",
                   "taa_tgba_labelled<Label, LabelHash>::state_to_string"));
    std::unique_ptr<tgba_succ_iterator> it(aut.successors(i));
    it->to_first();
    it->to_next();
    // After the only successor the iterator is done, and destination and condition both assert.
    EXPECT_DEATH(it->destination(),
                 test::failed_assertion("taatgba.cc", "!done()"));
    EXPECT_DEATH(it->transition_condition(),
                 test::failed_assertion("taatgba.cc", "!done()"));
    it.reset();
    for (state* s : {i, j, foreign})
      s->release();
  }
}
