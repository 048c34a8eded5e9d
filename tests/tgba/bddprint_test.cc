/*
 * Tests the functions that print BDDs using names from a bdd_dict. The fixture claims a fixed
 * layout of every kind of variable, and the expected strings depend on those numbers, which
 * layout_of_the_fixture checks first. The other tests format cubes, acceptance sets, formulas and
 * the package's own notations, and check that a BDD that is not a cube is rejected.
 */
#include "tgba/bddprint.hh"

#include "ltlast/allnodes.hh"
#include "ltlvisit/tostring.hh"
#include "parser/default_environment.hh"
#include "support/death.hh"
#include "tgba/bdddict.hh"

#include "support/formulas.hh"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{
  using namespace vesk::ltl;
  using vesk::bdd_dict;

  using vesk::test::prop;

  // a = 0 and b = 1 as propositions, the acceptance conditions "F a" = 2
  // and "c" = 3, the state pair of "G b" = 4 and 5, one anonymous variable
  // 6.
  class bddprint : public testing::Test
  {
  protected:
    bddprint()
    {
      // Claim order fixes the numbers 0 to 6 described above; reordering these calls changes every
      // expected string.
      va = bdd_ithvar(d.claim_proposition_var(a, &owner));
      vb = bdd_ithvar(d.claim_proposition_var(b, &owner));
      fa = bdd_ithvar(d.claim_acceptance_var(f_a, &owner));
      vc = bdd_ithvar(d.claim_acceptance_var(c, &owner));
      now = d.claim_state_var_pair(g_b, &owner);
      anon = d.claim_anonymous_vars(1, &owner);
    }

    ~bddprint() override
    {
      // Claims go back first, since a dictionary destroyed with claims still open stops the
      // program.
      d.release_all_vars_of(&owner);
      for (formula* f : {a, b, c, f_a, g_b})
        f->release();
    }

    formula* a = prop("a");
    formula* b = prop("b");
    formula* c = prop("c");
    formula* f_a = unop::intern(unop::F, a->share());
    formula* g_b = unop::intern(unop::G, b->share());
    int owner = 0;
    bdd_dict d;
    bdd va, vb, fa, vc;
    int now = 0, anon = 0;
  };

  TEST_F(bddprint, layout_of_the_fixture)
  {
    EXPECT_EQ(bdd_var(va), 0);
    EXPECT_EQ(bdd_var(vb), 1);
    EXPECT_EQ(bdd_var(fa), 2);
    EXPECT_EQ(bdd_var(vc), 3);
    EXPECT_EQ(now, 4);
    EXPECT_EQ(anon, 6);
  }

  TEST_F(bddprint, assignments_name_every_kind_of_variable)
  {
    // A number taken from the allocator without registration.
    const int unregistered = d.take_vars(1);
    ASSERT_EQ(unregistered, 7);
    struct row
    {
      bdd b;
      std::string text;
    };
    // Propositions print by name with "! " for negation, acceptance variables quoted, state pairs
    // as Now[...] and Next[...], and unnamed numbers as "?" plus the number; bddtrue prints as
    // nothing.
    const std::vector<row> rows = {
      {va & !vb, "a ! b"},
      {!va, "! a"},
      {bddtrue, ""},
      {fa & !vc, "\"Fa\" ! \"c\""},
      {bdd_ithvar(now) & !bdd_ithvar(now + 1), "Now[Gb] ! Next[Gb]"},
      {bdd_ithvar(anon) & vb, "b ?6"},
      {bdd_ithvar(unregistered), "?7"},
    };
    for (const row& r : rows)
      EXPECT_EQ(vesk::format_bdd_assignment(&d, r.b), r.text);
  }

  TEST_F(bddprint, an_assignment_must_be_a_cube)
  {
    // A disjunction has more than one assignment, so the printer asserts.
    EXPECT_DEATH(vesk::format_bdd_assignment(&d, va | vb),
                 vesk::test::failed_assertion("bddprint.cc",
                                              "bdd_satone(b) == b"));
  }

  TEST_F(bddprint, acceptance_sets)
  {
    bdd m_fa = fa & !vc;
    bdd m_c = (!fa) & vc;
    struct row
    {
      bdd b;
      std::string text;
    };
    const std::vector<row> rows = {
      {m_fa, "{Acc[Fa]}"},
      {bddfalse, ""},
      {(!fa) & (!vc), ""},
      {m_fa | m_c, "{Acc[c], Acc[Fa]}"},
      {fa & vc, "{Acc[Fa], Acc[c]}"},
      // Every positive variable of every assignment, so Fa twice here.
      {fa & (vc | va), "{Acc[Fa], Acc[c], a, Acc[Fa]}"},
    };
    for (const row& r : rows)
      EXPECT_EQ(vesk::format_bdd_acc_set(&d, r.b), r.text);

    std::ostringstream names;
    // Each name is quoted and preceded by a space, in the order the assignments come.
    vesk::print_bdd_acc_names(names, &d, m_fa | m_c);
    EXPECT_EQ(names.str(), " \"c\" \"Fa\"");
  }

  TEST_F(bddprint, formulas)
  {
    EXPECT_EQ(vesk::format_bdd_as_formula(&d, bddtrue),
              formula_text(constant::true_node()));
    EXPECT_EQ(vesk::format_bdd_as_formula(&d, bddfalse),
              formula_text(constant::false_node()));
    EXPECT_EQ(vesk::format_bdd_as_formula(&d, va), "a");
    EXPECT_EQ(vesk::format_bdd_as_formula(&d, va & !vb), "a & !b");
    EXPECT_EQ(vesk::format_bdd_as_formula(&d, va | !vb), "a | !b");
    std::ostringstream os;
    // Returns the stream, so output can be chained; the xor prints as a disjunction of its two
    // cubes.
    vesk::print_bdd_as_formula(os, &d, va ^ vb) << '|';
    EXPECT_EQ(os.str(), "(b & !a) | (a & !b)|");
  }

  TEST_F(bddprint, package_notations_use_dictionary_names)
  {
    std::string sets = vesk::format_bdd_as_sets(&d, va & fa);
    EXPECT_NE(sets.find("a:1"), std::string::npos) << sets;
    EXPECT_NE(sets.find("Acc[Fa]:1"), std::string::npos) << sets;
    std::ostringstream dot;
    vesk::print_bdd_dot(dot, &d, va & !vb);
    EXPECT_NE(dot.str().find("digraph"), std::string::npos) << dot.str();
    EXPECT_NE(dot.str().find("\"b\""), std::string::npos) << dot.str();
    std::ostringstream table;
    vesk::print_bdd_table(table, &d, bdd_ithvar(now + 1));
    EXPECT_NE(table.str().find("Next[Gb]"), std::string::npos)
      << table.str();
    // The hook is removed afterwards: plain printing shows numbers again.
    std::ostringstream plain;
    plain << bddset << va;
    EXPECT_EQ(plain.str().find("a:1"), std::string::npos) << plain.str();
  }
}
