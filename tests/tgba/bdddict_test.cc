/*
 * Tests for bdd_dict: which numbers it hands out for propositions, state pairs, acceptance
 * variables, acceptance copies and anonymous runs, and what happens when they are released. The
 * addresses of the fixture's ints o1 to o3 serve as owner keys. Results are read through the
 * public maps and sets, through print_tables split into sections, and through print_intervals.
 * Each test releases every owner's claims before its local dictionary is destroyed, because the
 * death tests show that a dictionary dying with live claims stops the program.
 */
#include "tgba/bdddict.hh"

#include "ltlast/allnodes.hh"
#include "parser/default_environment.hh"
#include "support/death.hh"
#include "tgba/formula2bdd.hh"

#include "support/formulas.hh"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// Each case runs in its own process, so the first dictionary finds the
// package fresh, with variables 0 and 1 free.

namespace
{
  using vesk::bdd_dict;
  using vesk::ltl::formula;

  using vesk::test::prop;

  // Renders an address the way the dump prints owners, so expected Ref counts lines can be built
  // from &o1 and the like.
  std::string
  pointer_text(const void* p)
  {
    std::ostringstream os;
    os << p;
    return os.str();
  }

  // The dump split by section heading.  Sections whose order follows
  // formula addresses are sorted by the caller before comparing.
  std::map<std::string, std::vector<std::string>>
  sections_of(const bdd_dict& d)
  {
    // A heading is a non-empty line that does not start with a space and ends with ':'; every
    // other line goes under the latest heading, or under "" if no heading came yet.
    std::ostringstream os;
    d.print_tables(os);
    std::istringstream in(os.str());
    std::map<std::string, std::vector<std::string>> sections;
    std::vector<std::string> order;
    std::string line;
    std::string current;
    while (std::getline(in, line))
      if (!line.empty() && line[0] != ' ' && line.back() == ':')
        {
          current = line;
          order.push_back(line);
          // Touching the entry makes a heading with no lines map to an empty vector rather than be
          // absent.
          sections[current];
        }
      else
        sections[current].push_back(line);
    // This is EXPECT rather than ASSERT, so a wrong heading order is reported and the sections are
    // still returned.
    EXPECT_EQ(order, (std::vector<std::string>{
                       "Atomic Propositions:", "States:",
                       "Acceptance Conditions:", "Ref counts:",
                       "Anonymous lists:", "Free list:"}));
    return sections;
  }

  // Takes its argument by value, so the caller's vector is left as it was.
  std::vector<std::string>
  sorted(std::vector<std::string> v)
  {
    std::sort(v.begin(), v.end());
    return v;
  }

  // For example, "  (0, 5)" once numbers 0 to 4 are all free again.
  std::string
  free_intervals(const bdd_dict& d)
  {
    std::ostringstream os;
    d.print_intervals(os);
    return os.str();
  }

  class bdddict : public testing::Test
  {
  protected:
    // Runs after each test body, by which time the test's dictionary is gone; fa holds its own
    // share of a, taken with share().
    ~bdddict() override
    {
      for (formula* f : {a, b, c, fa})
        f->release();
    }

    formula* a = prop("a");
    formula* b = prop("b");
    formula* c = prop("c");
    formula* fa = vesk::ltl::unop::intern(vesk::ltl::unop::F, a->share());
    // Only the addresses of these ints are used, each one a distinct owner.
    int o1 = 0, o2 = 0, o3 = 0;
  };

  TEST_F(bdddict, propositions_are_numbered_in_claim_order_and_shared)
  {
    bdd_dict d;
    // Numbers follow claim order on a fresh package; a second owner claiming a gets the same
    // number 0, and a's count becomes x2.
    EXPECT_EQ(d.claim_proposition_var(a, &o1), 0);
    EXPECT_EQ(d.claim_proposition_var(b, &o1), 1);
    EXPECT_EQ(d.claim_proposition_var(c, &o1), 2);
    EXPECT_EQ(d.claim_proposition_var(a, &o2), 0);

    auto s = sections_of(d);
    EXPECT_EQ(sorted(s["Atomic Propositions:"]),
              sorted({"  0 (x2): a", "  1 (x1): b", "  2 (x1): c"}));
    EXPECT_TRUE(s["States:"].empty());
    EXPECT_TRUE(s["Acceptance Conditions:"].empty());
    // The expected Ref counts line lists the lower address first, so the two owners are ordered by
    // address here.
    const void* lo = std::min<const void*>(&o1, &o2);
    const void* hi = std::max<const void*>(&o1, &o2);
    EXPECT_EQ(s["Ref counts:"],
              (std::vector<std::string>{
                "  0 : " + pointer_text(lo) + " " + pointer_text(hi),
                "  1 : " + pointer_text(&o1), "  2 : " + pointer_text(&o1)}));
    // With no anonymous claims, the section holds one line for the null owner with nothing after
    // it.
    EXPECT_EQ(s["Anonymous lists:"],
              std::vector<std::string>{"  [" + pointer_text(nullptr) + "] "});
    EXPECT_EQ(s["Free list:"], std::vector<std::string>{""});

    d.release_all_vars_of(&o1);
    d.release_all_vars_of(&o2);
  }

  TEST_F(bdddict, state_pairs_take_two_numbers_and_rename_between_them)
  {
    bdd_dict d;
    for (formula* f : {a, b, c})
      d.claim_proposition_var(f, &o1);
    // After propositions 0 to 2 the pair takes 3 for Now and 4 for Next, and a second owner gets
    // the same pair.
    EXPECT_EQ(d.claim_state_var_pair(fa, &o1), 3);
    EXPECT_EQ(d.claim_state_var_pair(fa, &o2), 3);
    EXPECT_TRUE(d.holds_state_var_pair(fa, &o2));
    EXPECT_TRUE(bdd_replace(bdd_ithvar(4), d.next_into_now_pair)
                == bdd_ithvar(3));
    EXPECT_TRUE(bdd_replace(bdd_ithvar(3), d.now_into_next_pair)
                == bdd_ithvar(4));
    auto s = sections_of(d);
    EXPECT_EQ(s["States:"], (std::vector<std::string>{"  3 (x2): Now[Fa]",
                                                       "  4 (x2): Next[Fa]"}));

    // o1 still holds the pair, so it stays in now_map until o1 lets go as well.
    d.release_all_vars_of(&o2);
    EXPECT_TRUE(d.now_map.count(fa));
    d.release_all_vars_of(&o1);
    EXPECT_TRUE(d.now_map.empty());
    // Once the pair is gone, both renamings leave 3 and 4 unchanged.
    EXPECT_TRUE(bdd_replace(bdd_ithvar(4), d.next_into_now_pair)
                == bdd_ithvar(4));
    EXPECT_TRUE(bdd_replace(bdd_ithvar(3), d.now_into_next_pair)
                == bdd_ithvar(3));
    // All five numbers, 0 to 4, merge back into one free interval.
    EXPECT_EQ(free_intervals(d), "  (0, 5)");
  }

  TEST_F(bdddict, a_retired_number_is_reused_first)
  {
    bdd_dict d;
    for (formula* f : {a, b, c})
      d.claim_proposition_var(f, &o1);
    d.claim_proposition_var(b, &o2);
    // A number is freed only when its last owner releases it.
    d.release_var(1, &o1);
    EXPECT_TRUE(d.var_map.count(b));  // o2 still holds it
    d.release_var(1, &o2);
    EXPECT_FALSE(d.var_map.count(b));
    // Number 1 is the lowest free one, so fa takes it; b is no longer known and gets the next new
    // number, 3, not its old one.
    EXPECT_EQ(d.claim_proposition_var(fa, &o1), 1);
    EXPECT_EQ(d.claim_proposition_var(b, &o1), 3);
    d.release_all_vars_of(&o1);
  }

  TEST_F(bdddict, acceptance_copies_are_numbered_per_condition_for_ever)
  {
    bdd_dict d;
    int acc = d.claim_acceptance_var(fa, &o1);
    // Copies are named after the condition with "$" and a counter kept per condition.
    int copy1 = d.claim_acceptance_copy_var(acc, &o2);
    int copy2 = d.claim_acceptance_copy_var(acc, &o3);
    auto name_of = [&d](int v) {
      auto* p = dynamic_cast<const vesk::ltl::atomic_prop*>(
        d.acc_formula_map.at(v));
      return p ? p->prop_name() : std::string("?");
    };
    EXPECT_EQ(name_of(copy1), "Fa$1");
    EXPECT_EQ(name_of(copy2), "Fa$2");
    EXPECT_NE(copy1, copy2);
    d.release_all_vars_of(&o2);
    d.release_all_vars_of(&o3);
    // Releasing copies does not rewind the counter: the third copy is "$3" even though none of the
    // earlier two is still held.
    int copy3 = d.claim_acceptance_copy_var(acc, &o2);
    EXPECT_EQ(name_of(copy3), "Fa$3");

    auto s = sections_of(d);
    EXPECT_EQ(sorted(s["Acceptance Conditions:"]),
              sorted({"  " + std::to_string(acc) + " (x1): Acc[Fa]",
                      "  " + std::to_string(copy3) + " (x1): Acc[\"Fa$3\"]"}));
    d.release_all_vars_of(&o1);
    d.release_all_vars_of(&o2);
  }

  TEST_F(bdddict, anonymous_numbers_are_shared_between_owners)
  {
    bdd_dict d;
    int first_a = d.claim_anonymous_vars(3, &o1);
    int first_b = d.claim_anonymous_vars(3, &o2);
    // Owners do not see each other's anonymous numbers as taken, so o2 receives the run o1 got.
    EXPECT_EQ(first_a, first_b);
    int again = d.claim_anonymous_vars(3, &o1);
    // An owner's own runs are taken, so o1's second request starts just past its first.
    EXPECT_EQ(again, first_a + 3);
    // The new numbers are free for o2 and for newcomers, not for o1.
    EXPECT_EQ(d.claim_anonymous_vars(3, &o2), again);
    // o3 holds nothing yet, so it starts at the first run too, making three owners of first_a.
    EXPECT_EQ(d.claim_anonymous_vars(2, &o3), first_a);
    EXPECT_EQ(d.var_refs.at(first_a).size(), 3u);

    // o1 gives one back: it may take it again, a proposition may not.
    d.release_var(first_a + 1, &o1);
    EXPECT_EQ(d.claim_anonymous_vars(1, &o1), first_a + 1);
    // The proposition gets 6, past all six anonymous numbers, even though first_a + 1 was just
    // given back.
    EXPECT_EQ(d.claim_proposition_var(a, &o1), 6);

    d.release_all_vars_of(&o1);
    d.release_all_vars_of(&o2);
    d.release_all_vars_of(&o3);
    EXPECT_TRUE(d.var_refs.empty());
    // After every release no references remain, and numbers 0 to 6 form one free interval.
    EXPECT_EQ(free_intervals(d), "  (0, 7)");
  }

  TEST_F(bdddict, a_request_for_no_anonymous_variable_registers_nothing)
  {
    bdd_dict d;
    d.claim_proposition_var(a, &o3);
    d.claim_proposition_var(b, &o3);
    d.claim_anonymous_vars(0, &o1);
    d.claim_anonymous_vars(0, &o2);
    // Only the two propositions are referenced; the zero-length requests added no entry.
    EXPECT_EQ(d.var_refs.size(), 2u);
    // No list gained an empty interval.
    auto sections = sections_of(d);
    for (const auto& line : sections["Anonymous lists:"])
      EXPECT_EQ(line.find(", 0)"), std::string::npos) << line;
    // o1's first real request starts at 2, just past the propositions.
    EXPECT_EQ(d.claim_anonymous_vars(2, &o1), 2);
    for (int* o : {&o1, &o2, &o3})
      d.release_all_vars_of(o);
  }

  TEST_F(bdddict, holding_queries)
  {
    bdd_dict d;
    d.claim_proposition_var(a, &o1);
    d.claim_acceptance_var(b, &o1);
    EXPECT_TRUE(d.holds_proposition_var(a, &o1));
    EXPECT_FALSE(d.holds_proposition_var(a, &o2));
    EXPECT_FALSE(d.holds_proposition_var(c, &o1));
    // b is held by o1 only as an acceptance variable, so the proposition query says no.
    EXPECT_FALSE(d.holds_proposition_var(b, &o1));
    EXPECT_TRUE(d.holds_acceptance_var(b, &o1));
    EXPECT_FALSE(d.holds_state_var_pair(a, &o1));
    // Releasing what one does not hold changes nothing.
    d.release_var(0, &o2);
    EXPECT_TRUE(d.holds_proposition_var(a, &o1));
    d.release_all_vars_of(&o2);
    d.release_all_vars_of(&o1);
  }

  TEST_F(bdddict, claiming_the_variables_of_bdds_and_of_owners)
  {
    bdd_dict d;
    int va = d.claim_proposition_var(a, &o1);
    int vb = d.claim_proposition_var(b, &o1);
    int pacc = d.claim_acceptance_var(c, &o1);
    int qacc = d.claim_acceptance_var(fa, &o1);
    int anon = d.claim_anonymous_vars(2, &o1);
    // Every variable in the BDD's support is claimed, negated ones such as vb and qacc included.
    d.claim_proposition_vars_in(bdd_ithvar(va) | !bdd_ithvar(vb), &o2);
    d.claim_acceptance_vars_in(bdd_ithvar(pacc) & !bdd_ithvar(qacc), &o2);
    EXPECT_TRUE(d.holds_proposition_var(a, &o2));
    EXPECT_TRUE(d.holds_proposition_var(b, &o2));
    EXPECT_TRUE(d.holds_acceptance_var(c, &o2));
    EXPECT_TRUE(d.holds_acceptance_var(fa, &o2));
    // Anonymous numbers are not claimed through a BDD, so o2 does not hold this one.
    EXPECT_FALSE(d.var_refs.at(anon).count(&o2));

    // Copies every claim of o1, including its anonymous numbers, to o3.
    d.claim_all_vars_of(&o1, &o3);
    for (const auto& [v, owners] : d.var_refs)
      EXPECT_TRUE(owners.count(&o3)) << v;
    // o3 sees o1's anonymous view: it gets the next fresh numbers, not
    // the ones o1 holds.
    EXPECT_EQ(d.claim_anonymous_vars(1, &o3), anon + 2);

    // Of the two acceptance variables in the minterm only qacc is positive, so the result is fa;
    // the caller receives a reference it must release.
    const formula* g = d.acceptance_formula_of_minterm((!bdd_ithvar(pacc))
                                                       & bdd_ithvar(qacc));
    EXPECT_EQ(g, fa);
    g->release();

    for (int* o : {&o1, &o2, &o3})
      d.release_all_vars_of(o);
    EXPECT_TRUE(d.var_refs.empty());
  }

  TEST_F(bdddict, user_entries_in_the_pairs_survive_anonymous_variables)
  {
    bdd_dict d;
    int v = d.claim_anonymous_vars(2, &o1);
    // A hand-made pair entry between two anonymous numbers is still there after those numbers are
    // released.
    bdd_setpair(d.next_into_now_pair, v + 1, v);
    d.release_all_vars_of(&o1);
    EXPECT_TRUE(bdd_replace(bdd_ithvar(v + 1), d.next_into_now_pair)
                == bdd_ithvar(v));
  }

  TEST_F(bdddict, translation_tables)
  {
    bdd_dict d;
    int va = d.claim_proposition_var(a, &o1);
    int vb = d.claim_proposition_var(b, &o1);
    d.claim_acceptance_var(fa, &o1);
    d.var_set &= bdd_ithvar(va);
    d.cc_var_set &= bdd_ithvar(vb);
    // Clocks print as x1 then y0, not in insertion order.
    d.set_of_clocks.insert("y0");
    d.set_of_clocks.insert("x1");
    std::ostringstream os;
    d.print_translation_tables(os);
    EXPECT_EQ(os.str(),
              "\nvar_set is : a"
              "\ncc_var_set is : b"
              "\nthe set_of_clocks is : x1,  y0"
              "\nthe var_formula_map is: \n"
              "    0 ---> a\n"
              "    1 ---> b\n"
              "\nthe acc_formula_map is: \n"
              "    2 ---> Fa\n"
              "\n");
    d.release_all_vars_of(&o1);
    // Releasing the variables does not clear these sets, so they are reset by hand before the
    // empty dump, which is then a lone newline.
    d.var_set = bddtrue;
    d.cc_var_set = bddtrue;
    d.set_of_clocks.clear();
    std::ostringstream nothing;
    d.print_translation_tables(nothing);
    EXPECT_EQ(nothing.str(), "\n");
  }

  // Each helper runs inside EXPECT_DEATH: it releases a number never claimed, or lets a dictionary
  // die with a claim still open.
  void
  release_unknown_variable()
  {
    bdd_dict d;
    int owner;
    d.release_var(5, &owner);
  }

  void
  leak_a_proposition(formula* f)
  {
    bdd_dict d;
    int owner;
    d.claim_proposition_var(f, &owner);
  }

  void
  leak_an_anonymous_variable()
  {
    bdd_dict d;
    int owner;
    d.claim_anonymous_vars(1, &owner);
  }

  TEST_F(bdddict, misuse_stops_the_program)
  {
    EXPECT_DEATH(release_unknown_variable(),
                 vesk::test::failed_assertion("bdddict.cc",
                                              "i != var_refs.end()"));
    // The dump of what is left comes first, then the assertion.
    EXPECT_DEATH(leak_a_proposition(a),
                 "some maps are not empty\nAtomic Propositions:\n"
                 "  0 \\(x1\\): a.*"
                 + vesk::test::failed_assertion("bdddict.cc", "0"));
    // The same leak matched on the assertion alone, whatever dump precedes it.
    EXPECT_DEATH(leak_a_proposition(a),
                 vesk::test::failed_assertion("bdddict.cc", "0"));
    EXPECT_DEATH(leak_an_anonymous_variable(),
                 "maps are empty but var_refs is not 0:1\nAtomic.*"
                 + vesk::test::failed_assertion("bdddict.cc", "0"));
    // Asking for a copy of a condition that was never claimed fails the lookup in acc_formula_map.
    EXPECT_DEATH(
      {
        bdd_dict d;
        d.claim_acceptance_copy_var(0, &o1);
      },
      vesk::test::failed_assertion("bdddict.cc",
                                   "i != acc_formula_map.end()"));
  }

  TEST_F(bdddict, acceptance_formulas_of_variables)
  {
    bdd_dict d;
    int vp = d.claim_proposition_var(a, &o1);
    int vacc = d.claim_acceptance_var(fa, &o1);
    const formula* g = d.acceptance_formula_of_var(vacc);
    EXPECT_EQ(g, fa);
    g->release();
    // Only acceptance variables have one; callers recognise the failure by
    // the function that asserts.
    EXPECT_DEATH(d.acceptance_formula_of_var(vp),
                 vesk::test::failed_assertion_in(
                   "bdddict.cc", "bdd_dict::acceptance_formula_of_var"));
    EXPECT_DEATH(d.acceptance_formula_of_var(vacc + 1),
                 vesk::test::failed_assertion_in(
                   "bdddict.cc", "bdd_dict::acceptance_formula_of_var"));
    d.release_all_vars_of(&o1);
  }

  void
  take_from_a_list_without_dictionary()
  {
    // A default-built list has no dictionary, so its first request for a fresh number asserts in
    // obtain_fresh.
    bdd_dict::anon_free_list orphan;
    orphan.take_run(1);
  }

  TEST_F(bdddict, an_anonymous_list_needs_its_dictionary)
  {
    EXPECT_DEATH(take_from_a_list_without_dictionary(),
                 vesk::test::failed_assertion_in(
                   "bdddict.cc", "bdd_dict::anon_free_list::obtain_fresh"));
  }

  TEST_F(bdddict, claiming_the_variables_of_a_large_bdd_is_fast)
  {
    // A parity over 40 propositions has 2^40 paths but few nodes.
    bdd_dict d;
    std::vector<formula*> props;
    bdd parity = bddfalse;
    for (int i = 0; i < 40; ++i)
      {
        std::string name = "p";
        name += std::to_string(i);
        props.push_back(prop(name));
        parity ^= bdd_ithvar(d.claim_proposition_var(props.back(), &o1));
      }
    d.claim_proposition_vars_in(parity, &o2);
    for (formula* p : props)
      EXPECT_TRUE(d.holds_proposition_var(p, &o2));
    // Claims are released before the formulas they refer to.
    d.release_all_vars_of(&o1);
    d.release_all_vars_of(&o2);
    for (formula* p : props)
      p->release();
  }

  TEST_F(bdddict, bdds_over_the_wrong_kind_of_variable_are_refused)
  {
    // A BDD over an acceptance variable has no entry in var_formula_map, so claiming it as
    // propositions asserts; the second case is the reverse.
    EXPECT_DEATH(
      {
        bdd_dict d;
        int v = d.claim_acceptance_var(a, &o1);
        d.claim_proposition_vars_in(bdd_ithvar(v), &o2);
      },
      vesk::test::failed_assertion("bdddict.cc",
                                   "i != var_formula_map.end()"));
    EXPECT_DEATH(
      {
        bdd_dict d;
        int v = d.claim_proposition_var(a, &o1);
        d.claim_acceptance_vars_in(bdd_ithvar(v), &o2);
      },
      vesk::test::failed_assertion("bdddict.cc",
                                   "i != acc_formula_map.end()"));
  }
}
