#include "tgbaalgos/mtl2dtgba_fm.hh"

#include "ltlast/allnodes.hh"
#include "ltlast/formula_holder.hh"
#include "misc/bddop.hh"
#include "misc/minato.hh"
#include "tgba/bdddict.hh"
#include "tgbaalgos/mtl_expansion.hh"
#include "tgbaalgos/mtl_tableau.hh"

#include <iostream>
#include <utility>
#include <vector>

namespace vesk
{
  using namespace ltl;

  namespace
  {
    // One letter of a state: the alternatives (cubes) of the letter's
    // translation merged into one successor, the disjunction of theirs.
    // Every BDD of the merge is a member, so that each lives to the end of
    // the letter: what is alive when the package collects garbage decides
    // the numbers of later nodes, and node numbers order the keys of the
    // successor map.  For the same reason the BDDs are built in named
    // steps, left before right.
    class letter_merge
    {
    public:
      // The letter's translation is res & letter.  alternatives is the
      // caller's buffer, reused from letter to letter: it is emptied
      // before the translation is built.
      letter_merge(translation_vars& vars, bool under_approx, const bdd& res,
                   const bdd& letter, std::vector<bdd>& alternatives)
        : vars_(vars), under_approx_(under_approx),
          alternatives_(emptied(alternatives)), cover_(res & letter)
      {
        for (bdd c = cover_.next_cube(); c != bddfalse;
             c = cover_.next_cube())
          alternatives_.push_back(c);
        join_alternatives();
        select_kept();
      }

      // The disjunction of the alternatives' Next parts.
      const bdd& successors() const { return successors_; }

      // Whether merging loses nothing: each alternative's clocks are reset
      // exactly as the merged label says and the merged label keeps
      // exactly the promises of each alternative.
      bool
      is_exact()
      {
        bdd resets = all_resets();
        if (under_approx_)
          {
            for (const bdd& c: alternatives_)
              {
                if (bdd_exist_outside(c, vars_.promise_cube)
                    != union_promises_)
                  return false;
                bdd r_c = bdd_exist_outside(c, resets);
                bdd k = clock_resets_of(c);
                if (bdd_exist(bdd_exist_outside(k, union_resets_), r_c)
                    != bddtrue)
                  return false;
              }
            return true;
          }
        if (kept_promises_ != union_promises_)
          return false;
        for (const bdd& c: alternatives_)
          {
            bdd r_c = bdd_exist_outside(c, resets);
            bdd k = clock_resets_of(c);
            if (bdd_exist(bdd_exist_outside(k, r_c), kept_resets_)
                != bddtrue)
              return false;
          }
        return true;
      }

      // The reset fix-up of the merged label: direct resets as chosen, and
      // every inverted clock of dest reset unless the chosen literals
      // asked it to run on.
      const bdd&
      label(const formula* dest)
      {
        running_ = vars_.inverted_clock_resets_of(dest);
        label_ = events_ & bdd_exist_outside(kept_resets_,
                                             vars_.direct_reset_cube);
        label_ = label_ & bdd_exist(running_,
                                    bdd_exist(kept_resets_,
                                              vars_.direct_reset_cube));
        label_ = label_ & kept_promises_;
        return label_;
      }

    private:
      static std::vector<bdd>&
      emptied(std::vector<bdd>& v)
      {
        v.clear();
        return v;
      }

      bdd
      all_resets() const
      {
        return vars_.direct_reset_cube & vars_.inverted_reset_cube;
      }

      // The conjunction of the alternatives' current parts gives the union
      // of their resets and promises and the letter's events.
      void
      join_alternatives()
      {
        now_ = bddtrue;
        for (const bdd& c: alternatives_)
          {
            now_ &= bdd_exist(c, vars_.next_cube);
            successors_ |= bdd_exist_outside(c, vars_.next_cube);
          }
        union_resets_ = bdd_exist_outside(now_, all_resets());
        union_promises_ = bdd_exist_outside(now_, vars_.promise_cube);
        events_ = bdd_exist_outside(now_, vars_.prop_cube
                                    & vars_.constraint_cube);
      }

      // Over-approximation keeps the union of the alternatives' resets and
      // promises; otherwise the label keeps only what every alternative
      // asks for.
      void
      select_kept()
      {
        kept_resets_ = union_resets_;
        kept_promises_ = union_promises_;
        if (under_approx_)
          return;
        bdd x_r = bddtrue;
        bdd x_p = bddtrue;
        bdd resets = all_resets();
        for (const bdd& c: alternatives_)
          {
            x_r &= bdd_exist(union_resets_, bdd_exist_outside(c, resets));
            x_p &= bdd_exist(union_promises_,
                             bdd_exist_outside(c, vars_.promise_cube));
          }
        kept_resets_ = bdd_exist(union_resets_, x_r);
        kept_promises_ = bdd_exist(union_promises_, x_p);
      }

      // The positive reset literals of the clocks that the successor
      // formula of an alternative still uses.
      bdd
      clock_resets_of(const bdd& alternative)
      {
        bdd next_part = bdd_exist_outside(alternative, vars_.next_cube);
        formula_holder g(vars_.cube_as_formula(next_part));
        return vars_.clock_resets_of(g.get());
      }

      translation_vars& vars_;
      const bool under_approx_;
      std::vector<bdd>& alternatives_;
      irredundant_cover cover_;
      bdd now_;
      bdd successors_ = bddfalse;
      bdd union_resets_;
      bdd union_promises_;
      bdd events_;
      bdd kept_resets_;
      bdd kept_promises_;
      bdd running_;
      bdd label_;
    };
  }

  tgba_explicit_formula*
  mtl2dtgba_fm(const formula* f, bdd_dict* dict, bool under_approx, bool,
               bool, bool fair_loop_approx,
               const proposition_set* unobservable_props, int reduce_options,
               const proposition_set* observable_props,
               bool one_transition_per_cube)
  {
    timed_expansion run(f, dict, fair_loop_approx, unobservable_props,
                        reduce_options, observable_props,
                        one_transition_per_cube);
    translation_vars& vars = run.vars();
    bool exact = true;

    // Reused across letters and states: a letter's cubes stay alive until
    // the next letter is merged (see letter_merge).
    std::vector<bdd> alternatives;
    while (formula_holder now = run.next_pending())
      {
        bdd res = run.state_translation(now.get());
        bdd letter_vars = run.letter_vars_of(res);
        bdd letters = run.letters_of(res);

        successor_map succ;
        while (letters != bddfalse)
          {
            bdd letter = bdd_satoneset(letters, letter_vars, bddtrue);
            letters &= !letter;

            letter_merge m(vars, under_approx, res, letter, alternatives);
            if (exact)
              exact = m.is_exact();

            formula_holder dest(vars.bdd_as_disjunction(m.successors()));
            bdd label = m.label(dest.get());
            dest = run.reduce_destination(std::move(dest));
            if (!dest)
              continue;
            add_successor(vars, succ, label,
                          run.representative(std::move(dest)));
          }
        // A union of promises may reach true under promise literals; the
        // key is meaningless there and must not stop the translation.
        run.make_transitions(now.get(), succ, true);
      }
    tgba_explicit_formula* aut = run.finish();

    std::cout << std::endl;
    if (exact)
      std::cout << " The output automaton in the file `dot_output.gv' is an "
        "exact deterministic timed automaton for the input formula! "
        "Thank you!";
    else
      std::cout << " The output automaton is in the file `dot_output.gv'. "
        "Thank you!";
    std::cout << std::endl;
    return aut;
  }
}
