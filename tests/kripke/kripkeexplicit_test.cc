/*
 * Tests kripke_explicit, a structure whose states are added by name, labelled with conditions and
 * linked by transitions, together with its state type state_kripke. Two helpers read a structure
 * back: one walks a state's successor iterator, and the other finds a state by its name through
 * state_names(). The cases check which state is initial, that names are unique and what happens to
 * a refused state, and that each transition carries its source's condition. Others check that
 * conditions conjoin and hold their variables in the bdd_dict until destruction, that there is no
 * acceptance, that states compare by identity, and that misuse stops on an assertion.
 */
#include "kripke/kripkeexplicit.hh"
#include "support/automata.hh"
#include "support/death.hh"
#include "support/formula_reader.hh"
#include "tgba/bdddict.hh"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

using namespace vesk;

namespace
{
  // The names of the successors of s, in iterator order, with the
  // condition that each transition reports.
  std::vector<std::pair<std::string, bdd>>
  successors_of(const kripke_explicit& k, const state* s)
  {
    std::vector<std::pair<std::string, bdd>> res;
    // successors hands over an iterator that the caller must delete; unique_ptr does that when the
    // helper returns.
    std::unique_ptr<tgba_succ_iterator> it(k.successors(s));
    for (it->to_first(); !it->done(); it->to_next())
      {
        // Each destination is given back with release once its name is read.
        state* d = it->destination();
        res.emplace_back(k.state_to_string(d), it->transition_condition());
        // A Kripke transition has no acceptance, so every transition reports false.
        EXPECT_EQ(it->transition_acceptance(), bddfalse);
        d->release();
      }
    return res;
  }

  const state_kripke*
  named(const kripke_explicit& k, const std::string& name)
  {
    // Linear search over the name map; nullptr when no state bears the name.
    for (auto& [s, n] : k.state_names())
      if (n == name)
        return s;
    return nullptr;
  }

  TEST(kripke_explicit, first_state_added_is_initial_and_names_are_unique)
  {
    bdd_dict d;
    kripke_explicit k(&d);
    // With no state added yet there is no initial state.
    EXPECT_EQ(k.initial_state(), nullptr);
    k.add_state("s0");
    k.add_state("s1");
    const state_kripke* s0 = named(k, "s0");
    EXPECT_EQ(k.initial_state(), s0);
    // A second state under a taken name is refused and stays the caller's.
    auto other = std::make_unique<state_kripke>();
    // The refused add returns false and does not take the state, so unique_ptr still deletes it.
    EXPECT_FALSE(k.add_state("s0", other.get()));
    EXPECT_EQ(named(k, "s0"), s0);
    EXPECT_EQ(k.state_names().size(), 2u);
    auto* fresh = new state_kripke;
    // The accepted state is k's from here on, which is why the test never deletes it.
    EXPECT_TRUE(k.add_state("s2", fresh));
    EXPECT_EQ(named(k, "s2"), fresh);
  }

  TEST(kripke_explicit, given_initial_state_wins_over_the_first_added)
  {
    bdd_dict d;
    state_kripke init;
    kripke_explicit k(&d, &init);
    k.add_state("s0");
    // A state passed to the constructor stays initial even though it was never added by name.
    EXPECT_EQ(k.initial_state(), &init);
  }

  TEST(kripke_explicit, transitions_read_the_condition_of_their_source)
  {
    bdd_dict d;
    kripke_explicit k(&d);
    k.add_state("s0");
    // The formula labels an existing state; a state is named before it gets a condition.
    k.add_condition(test::read("a & !b"), "s0");
    // s1 does not exist yet: naming it as a destination creates it. The same transition added
    // twice is kept twice.
    k.add_transition("s0", "s1");
    k.add_transition("s0", "s1");
    k.add_transition("s0", "s0");
    bdd a = test::literal(d, "a");
    bdd b = test::literal(d, "b");
    const state_kripke* s0 = named(k, "s0");
    const state_kripke* s1 = named(k, "s1");
    using pairs = std::vector<std::pair<std::string, bdd>>;
    // The successors come in insertion order, duplicates included, and each transition's condition
    // is its source's, never its destination's.
    EXPECT_EQ(successors_of(k, s0),
              (pairs{{"s1", a & !b}, {"s1", a & !b}, {"s0", a & !b}}));
    // A destination created by name has condition true, no successor.
    EXPECT_EQ(s1->condition(), bddtrue);
    EXPECT_TRUE(successors_of(k, s1).empty());
    EXPECT_EQ(k.condition_of_named_state("s0"), a & !b);
    EXPECT_EQ(k.condition_union(s0), a & !b);
    // !b still uses variable b, so the variables of a & !b form the same support as those of a &
    // b.
    EXPECT_EQ(k.condition_variables(s0), bdd_support(a & b));
    // An unlabelled state uses no variable.
    EXPECT_EQ(k.condition_variables(s1), bddtrue);
  }

  TEST(kripke_explicit, conditions_accumulate_and_claim_their_variables)
  {
    bdd_dict d;
    {
      kripke_explicit k(&d);
      k.add_state("s0");
      k.add_condition(test::read("a"), "s0");
      k.add_condition(test::read("b | c"), "s0");
      bdd a = test::literal(d, "a");
      bdd b = test::literal(d, "b");
      bdd c = test::literal(d, "c");
      // A second condition is conjoined to the first: a, then b | c, gives a & (b | c).
      EXPECT_EQ(k.condition_of_named_state("s0"), a & (b | c));
      ltl::formula* f = test::read("a");
      // The dictionary records k as a holder of variable a.
      EXPECT_TRUE(d.holds_proposition_var(f, &k));
      f->release();
    }
    // Destroying k gives back every variable it claimed, leaving the map empty.
    EXPECT_TRUE(d.var_map.empty());
  }

  TEST(kripke_explicit, has_no_acceptance_conditions)
  {
    bdd_dict d;
    kripke_explicit k(&d);
    k.add_state("s0");
    EXPECT_EQ(k.all_acceptance_conditions(), bddfalse);
    EXPECT_EQ(k.negated_acceptance_conditions(), bddtrue);
    EXPECT_EQ(k.number_of_acceptance_conditions(), 0u);
    // With no acceptance set, a state's acceptance puts no constraint: true.
    EXPECT_EQ(k.acceptance_of_state(k.initial_state()), bddtrue);
  }

  // The cached states of the automaton base are the structure's own: they
  // must be forgotten before the states are deleted.
  TEST(kripke_explicit, destruction_after_cached_queries)
  {
    bdd_dict d;
    auto k = std::make_unique<kripke_explicit>(&d);
    k->add_state("s0");
    k->add_condition(test::read("a"), "s0");
    k->add_transition("s0", "s1");
    const state* s0 = k->initial_state();
    // Both queries fill the base's cache with states owned by k.
    k->condition_union(s0);
    k->condition_variables(named(*k, "s1"));
    k.reset();
    // The check is only that destroying k after those queries does not crash.
    SUCCEED();
  }

  // Two states whose addresses are 4 GiB apart: a difference cut to 32
  // bits would call them equal.
  TEST(state_kripke, compares_far_apart_states_by_the_sign_of_the_distance)
  {
    // gap is 2^32 = 4294967296 bytes; cut to 32 bits this distance would be 0.
    const std::size_t gap = std::size_t{1} << 32;
    // The whole range is reserved with no access and no committed memory; only the two pages used
    // are opened below.
    void* area = mmap(nullptr, gap + 4096, PROT_NONE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(area, MAP_FAILED);
    char* low = static_cast<char*>(area);
    char* high = low + gap;
    // One page at the start and one exactly gap bytes above it become usable.
    ASSERT_EQ(mprotect(low, 4096, PROT_READ | PROT_WRITE), 0);
    ASSERT_EQ(mprotect(high, 4096, PROT_READ | PROT_WRITE), 0);
    {
      bdd_dict d;
      kripke_explicit k(&d);
      // Placement new puts the states at the chosen addresses, so they are destroyed by hand,
      // never deleted.
      auto* a = new (low) state_kripke;
      auto* b = new (high) state_kripke;
      EXPECT_EQ(a->compare(a), 0);
      // The lower address compares greater: a->compare(b) follows the sign of b's address minus
      // a's, here +2^32.
      EXPECT_GT(a->compare(b), 0);
      EXPECT_LT(b->compare(a), 0);
      // The hash must also tell the two states apart.
      EXPECT_NE(a->hash_value(), b->hash_value());
      a->~state_kripke();
      b->~state_kripke();
    }
    // The whole reservation is unmapped, both pages included.
    munmap(area, gap + 4096);
  }

  TEST(state_kripke, compare_is_a_total_order_by_identity)
  {
    std::vector<std::unique_ptr<state_kripke>> v;
    for (int i = 0; i < 5; ++i)
      v.push_back(std::make_unique<state_kripke>());
    for (auto& x : v)
      for (auto& y : v)
        {
          int c = x->compare(y.get());
          // Compare is zero only for the same object, and swapping operands flips the sign.
          EXPECT_EQ(c == 0, x == y);
          EXPECT_EQ(c > 0, y->compare(x.get()) < 0);
          // duplicate hands back the same pointer rather than a copy.
          EXPECT_EQ(x->duplicate(), x.get());
        }
  }

  TEST(kripke_explicit_death, contract_violations)
  {
    bdd_dict d;
    state_kripke unnamed;
    // unnamed is initial but never added under a name, so there is no name for state_to_string to
    // give.
    kripke_explicit k(&d, &unnamed);
    k.add_state("s0");
    // g supplies a state that does not belong to k.
    test::graph_automaton g(nullptr, 0, {});
    state* foreign = g.initial_state();
    const state* s0 = named(k, "s0");
    // Each EXPECT_DEATH runs its statement in a child process, so k stays usable for the next
    // check.
    EXPECT_DEATH(k.successors(foreign),
                 test::failed_assertion("kripkeexplicit.cc", "s"));
    EXPECT_DEATH(k.state_to_string(nullptr),
                 test::failed_assertion("kripkeexplicit.cc", "s"));
    EXPECT_DEATH(k.state_to_string(foreign),
                 test::failed_assertion("kripkeexplicit.cc", "se"));
    EXPECT_DEATH(k.state_to_string(&unnamed),
                 test::failed_assertion_in(
                   "kripkeexplicit.cc", "kripke_explicit::state_to_string"));
    EXPECT_DEATH(k.condition_of_state(foreign),
                 test::failed_assertion("kripkeexplicit.cc", "f"));
    // An unknown name asserts rather than creating a state.
    EXPECT_DEATH(k.condition_of_named_state("nope"),
                 test::failed_assertion_in("kripkeexplicit.cc",
                                           "kripke_explicit::named_state"));
    // Only a destination is created by name; an unknown source asserts.
    EXPECT_DEATH(k.add_transition("nope", "s0"),
                 test::failed_assertion_in("kripkeexplicit.cc",
                                           "kripke_explicit::named_state"));
    EXPECT_DEATH(k.add_transition("s0", nullptr),
                 test::failed_assertion("kripkeexplicit.cc", "to_add"));
    // One state under two names would be deleted twice.
    EXPECT_DEATH(k.add_state("again", const_cast<state_kripke*>(
                                        named(k, "s0"))),
                 test::failed_assertion_in("kripkeexplicit.cc",
                                           "kripke_explicit::add_state"));
    EXPECT_DEATH(s0->compare(foreign),
                 test::failed_assertion("kripkeexplicit.cc", "s"));
    std::unique_ptr<tgba_succ_iterator> it(k.successors(s0));
    // s0 has no transition, so the iterator is done right after to_first and destination asserts.
    it->to_first();
    EXPECT_DEATH(it->destination(),
                 test::failed_assertion("kripkeexplicit.cc", "!done()"));
    // The foreign state came from g and is given back to it.
    foreign->release();
  }
}
