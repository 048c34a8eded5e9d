/*
 * Tests word: built from the labels of a tgba_run, printed by write as prefix letters separated by
 * "; " followed by cycle{...}, and rewritten by compact. compact merges letters, moves the end of
 * the prefix into the cycle where it fits, and turns letters into valuations. Printing a word
 * whose cycle is empty fails an assertion.
 */
#include "tgbaalgos/word.hh"

#include "support/automata.hh"
#include "support/death.hh"
#include "tgba/bdddict.hh"
#include "tgba/tgbaexplicit.hh"
#include "tgbaalgos/emptiness.hh"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace vesk;

namespace
{
  struct letters
  {
    bdd_dict dict;
    int owner;
    bdd a = test::prop_var(dict, "a", &owner);
    bdd b = test::prop_var(dict, "b", &owner);
    bdd c = test::prop_var(dict, "c", &owner);
    ~letters() { dict.release_all_vars_of(&owner); }
  };

  std::string
  text(const word& w, const bdd_dict* d)
  {
    std::ostringstream os;
    w.write(os, d);
    return os.str();
  }
}

TEST(word, built_from_the_labels_of_a_run)
{
  letters l;
  tgba_explicit_number aut(&l.dict);
  tgba_run run;
  run.prefix.push_back({aut.intern_state(0), l.a, bddfalse});
  run.cycle.push_back({aut.intern_state(1), l.b, bddfalse});
  run.cycle.push_back({aut.intern_state(2), !l.c, bddfalse});
  // Only each step's label (the second field) reaches the word; the states do not appear in the
  // text.
  word w(run);
  EXPECT_EQ(text(w, &l.dict), "a; cycle{b; !c}");
}

TEST(word, compact)
{
  letters l;
  struct compact_case
  {
    std::vector<bdd> prefix;
    std::vector<bdd> cycle;
    const char* before;
    const char* after;
  };
  std::vector<compact_case> cases{
    // The cycle collapses, then absorbs the prefix.
    {{l.a}, {l.b, l.c}, "a; cycle{b; c}", "cycle{a & b & c}"},
    // No collapse; the end of the prefix rolls into the cycle.
    {{l.a}, {l.b, !l.b}, "a; cycle{b; !b}", "cycle{a & !b; b}"},
    // Nothing moves; only the letters become valuations.
    {{l.a | l.b}, {(!l.a) & !l.b}, "a | b; cycle{!a & !b}",
     "b & !a; cycle{!a & !b}"},
    // The conjunction of no letters is true.
    {{}, {}, nullptr, "cycle{1}"},
    {{l.a, l.b}, {}, nullptr, "cycle{a & b}"},
  };
  for (const compact_case& c: cases)
    {
      // The word starts from an empty run, and its prefix and cycle are then set directly.
      tgba_run empty;
      word w(empty);
      w.prefix.assign(c.prefix.begin(), c.prefix.end());
      w.cycle.assign(c.cycle.begin(), c.cycle.end());
      if (c.before)
        {
          EXPECT_EQ(text(w, &l.dict), c.before);
        }
      w.compact();
      EXPECT_EQ(text(w, &l.dict), c.after) << (c.before ? c.before : "");
    }
}

TEST(word_death, empty_cycle)
{
  letters l;
  tgba_run empty;
  word w(empty);
  // The same empty word compacts to cycle{1}, as the fourth compact case shows, but writing it
  // before compacting fails.
  EXPECT_DEATH(text(w, &l.dict),
               test::failed_assertion("word.cc", "!cycle.empty()"));
}
