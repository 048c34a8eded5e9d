/*
 * Writes an automaton as a text listing. save_bfs is driven by the breadth-first reachability
 * traversal: on_start writes the header naming every acceptance condition of the automaton, and
 * on_state writes one line for each outgoing transition of the state it is given. Acceptance sets
 * are named through write_acceptance_names, which splits a set into cubes and names the condition
 * variable of each; states, conditions and names are backslash-escaped inside double quotes.
 */
#include "tgbaalgos/save.hh"

#include "ltlast/atomic_prop.hh"
#include "ltlvisit/tostring.hh"
#include "misc/escape.hh"
#include "tgba/bdddict.hh"
#include "tgba/bddprint.hh"
#include "tgba/state_ptr.hh"
#include "tgba/succiter.hh"
#include "tgba/tgba.hh"
#include "tgbaalgos/reachiter.hh"

#include <cassert>
#include <ostream>
#include <string>

namespace vesk
{
  namespace
  {
    // The acceptance condition that the cube c stands for: its first
    // variable with a high branch, or -1 when c names none.
    int
    condition_variable(bdd cube)
    {
      for (;;)
        {
          assert(cube != bddfalse);
          if (cube == bddtrue)
            return -1;
          // Negative literals have a false high branch and are passed by their low branch; e.g.
          // for the cube !x1 & x2 & !x3 the walk steps over x1 and returns x2.
          if (bdd_high(cube) != bddfalse)
            return bdd_var(cube);
          cube = bdd_low(cube);
        }
    }

    // The name of condition variable v as written in a listing: the
    // quotes of a quoted proposition name are the listing's own.
    std::string
    condition_name(const bdd_dict* d, int v)
    {
      auto vi = d->acc_formula_map.find(v);
      assert(vi != d->acc_formula_map.end());
      std::string text = ltl::formula_text(vi->second, false);
      if (dynamic_cast<const ltl::atomic_prop*>(vi->second) && !text.empty()
          && text.front() == '"')
        text = text.substr(1, text.size() - 2);
      return text;
    }

    // A blank and the quoted name of every condition of acc.
    void
    write_acceptance_names(std::ostream& os, const bdd_dict* d, bdd acc)
    {
      while (acc != bddfalse)
        {
          bdd cube = bdd_satone(acc);
          // Removing the cube from acc shrinks the set each round, so the loop ends once every
          // cube has been taken.
          acc &= !cube;
          int v = condition_variable(cube);
          // A cube made only of negative literals names no condition and writes nothing.
          if (v < 0)
            continue;
          os << " \"";
          write_backslash_escaped(os, condition_name(d, v)) << '"';
        }
    }

    class save_bfs final : public tgba_reachable_iterator_breadth_first
    {
    public:
      save_bfs(const tgba* a, std::ostream& os)
        : tgba_reachable_iterator_breadth_first(a), os_(os)
      {
      }

      void
      on_start() override
      {
        os_ << "acc =";
        write_acceptance_names(os_, automaton_->get_dict(),
                               automaton_->all_acceptance_conditions());
        os_ << ";\n";
      }

      void
      on_state(const state* s, int, tgba_succ_iterator* si) override
      {
        const bdd_dict* d = automaton_->get_dict();
        // The source name is escaped once and reused on every line of this state.
        std::string source = backslash_escaped(automaton_->state_to_string(s));
        for (si->to_first(); !si->done(); si->to_next())
          {
            // dest holds the destination copy only for the time this line is written.
            const state_ptr dest(si->destination());
            os_ << '"' << source << "\", \"";
            write_backslash_escaped(os_, automaton_->state_to_string(dest.get()))
              << "\", \"";
            write_backslash_escaped(
              os_, format_bdd_as_formula(d, si->transition_condition()))
              << "\",";
            write_acceptance_names(os_, d, si->transition_acceptance());
            os_ << ";\n";
          }
      }

    private:
      std::ostream& os_;
    };
  }

  std::ostream&
  write_automaton_text(std::ostream& os, const tgba* g)
  {
    save_bfs b(g, os);
    b.traverse();
    return os;
  }
}
