/*
 * Builds a lasso-shaped word from the step labels of a run's prefix and cycle, shortens it and
 * prints it. compact narrows the cycle and folds the prefix's last letters into it, then picks one
 * satisfying valuation per letter with bdd_satone, so a write after it shows single valuations.
 * write requires a non-empty cycle.
 */
#include "tgbaalgos/word.hh"

#include "tgba/bddprint.hh"
#include "tgbaalgos/emptiness.hh"

#include <cassert>
#include <ostream>

namespace vesk
{
  word::word(const tgba_run& run)
  {
    for (const tgba_run::step& s: run.prefix)
      prefix.push_back(s.label);
    for (const tgba_run::step& s: run.cycle)
      cycle.push_back(s.label);
  }

  void
  word::compact()
  {
    bdd all = bddtrue;
    for (const bdd& letter: cycle)
      all &= letter;
    // When all cycle letters share a valuation, the one-letter cycle of their conjunction reads
    // only words the old cycle read: cycle {a, a&b} becomes {a&b}.
    if (all != bddfalse)
      cycle = {all};
    // Rolls the end of the prefix into the cycle while the two letters
    // read at the same positions agree.
    while (!prefix.empty())
      {
        bdd d = prefix.back() & cycle.back();
        if (d == bddfalse)
          break;
        prefix.pop_back();
        cycle.pop_back();
        cycle.push_front(d);
      }
    for (bdd& letter: prefix)
      letter = bdd_satone(letter);
    for (bdd& letter: cycle)
      letter = bdd_satone(letter);
  }

  std::ostream&
  word::write(std::ostream& os, const bdd_dict* dict) const
  {
    for (const bdd& letter: prefix)
      print_bdd_as_formula(os, dict, letter) << "; ";
    assert(!cycle.empty());
    os << "cycle{";
    const char* sep = "";
    for (const bdd& letter: cycle)
      {
        os << sep;
        print_bdd_as_formula(os, dict, letter);
        sep = "; ";
      }
    return os << "}";
  }
}
