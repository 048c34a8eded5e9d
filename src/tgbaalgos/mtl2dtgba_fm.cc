#include "tgbaalgos/mtl2dtgba_fm.hh"

#include "ltlast/allnodes.hh"
#include "ltlvisit/clockcollect.hh"
#include "misc/bddop.hh"
#include "misc/minato.hh"
#include "tgba/bdddict.hh"
#include "tgbaalgos/mtl_expansion.hh"
#include "tgbaalgos/mtl_tableau.hh"

#include <iostream>
#include <memory>
#include <vector>

namespace vesk
{
  using namespace ltl;

  namespace
  {
    // The positive reset literals of the clocks that the successor formula
    // of an alternative still uses.
    bdd
    clock_resets_of(translation_vars& vars, const bdd& next_part)
    {
      formula* g = vars.cube_as_formula(next_part);
      std::unique_ptr<clock_index_set> clocks(collect_clock_indices(g));
      g->release();
      bdd k = bddtrue;
      for (int clock: *clocks)
        k &= bdd_ithvar(vars.add_clock_reset_var(clock));
      return k;
    }

    // Whether merging the alternatives of a letter loses nothing: each
    // alternative's clocks are reset exactly as the merged label says and
    // the merged label keeps exactly the promises of each alternative.
    bool
    letter_is_exact(translation_vars& vars, bool under_approx,
                    const std::vector<bdd>& alternatives, const bdd& u_r,
                    const bdd& u_p, const bdd& r_sel, const bdd& p_sel)
    {
      bdd resets = vars.direct_reset_cube & vars.inverted_reset_cube;
      if (under_approx)
        {
          for (const bdd& c: alternatives)
            {
              if (bdd_exist_outside(c, vars.promise_cube) != u_p)
                return false;
              bdd r_c = bdd_exist_outside(c, resets);
              bdd k = clock_resets_of(vars,
                                      bdd_exist_outside(c, vars.next_cube));
              if (bdd_exist(bdd_exist_outside(k, u_r), r_c) != bddtrue)
                return false;
            }
          return true;
        }
      if (p_sel != u_p)
        return false;
      for (const bdd& c: alternatives)
        {
          bdd r_c = bdd_exist_outside(c, resets);
          bdd k = clock_resets_of(vars, bdd_exist_outside(c, vars.next_cube));
          if (bdd_exist(bdd_exist_outside(k, r_c), r_sel) != bddtrue)
            return false;
        }
      return true;
    }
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

    std::vector<bdd> alternatives;
    while (const formula* now = run.next_pending())
      {
        bdd res = run.state_translation(now);
        bdd letter_vars = run.letter_vars_of(res);
        bdd letters = run.letters_of(res);

        successor_map succ;
        while (letters != bddfalse)
          {
            bdd letter = bdd_satoneset(letters, letter_vars, bddtrue);
            letters &= !letter;

            alternatives.clear();
            irredundant_cover cover(res & letter);
            for (bdd c = cover.next_cube(); c != bddfalse;
                 c = cover.next_cube())
              alternatives.push_back(c);

            bdd l = bddtrue;
            bdd d = bddfalse;
            for (const bdd& c: alternatives)
              {
                l &= bdd_exist(c, vars.next_cube);
                d |= bdd_exist_outside(c, vars.next_cube);
              }
            bdd u_r = bdd_exist_outside(l, vars.direct_reset_cube
                                        & vars.inverted_reset_cube);
            bdd u_p = bdd_exist_outside(l, vars.promise_cube);
            bdd e = bdd_exist_outside(l, vars.prop_cube
                                      & vars.constraint_cube);

            bdd r_sel = u_r;
            bdd p_sel = u_p;
            if (!under_approx)
              {
                bdd x_r = bddtrue;
                bdd x_p = bddtrue;
                bdd resets = vars.direct_reset_cube
                  & vars.inverted_reset_cube;
                for (const bdd& c: alternatives)
                  {
                    x_r &= bdd_exist(u_r, bdd_exist_outside(c, resets));
                    x_p &= bdd_exist(u_p,
                                     bdd_exist_outside(c, vars.promise_cube));
                  }
                r_sel = bdd_exist(u_r, x_r);
                p_sel = bdd_exist(u_p, x_p);
              }

            if (exact)
              exact = letter_is_exact(vars, under_approx, alternatives, u_r,
                                      u_p, r_sel, p_sel);

            const formula* dest = vars.bdd_as_disjunction(d);

            // The reset fix-up of the merged label: direct resets as
            // chosen, and every inverted clock of dest reset unless the
            // chosen literals asked it to run on.
            bdd a = bddtrue;
            std::unique_ptr<clock_index_set> clocks(
              collect_clock_indices(dest));
            for (int k: *clocks)
              {
                int kind = clock_kinds[k];
                if (kind != until_upper_bound && kind != release_lower_bound)
                  continue;
                formula* reset = clock_reset::intern(k);
                bdd v = bdd_ithvar(dict->claim_proposition_var(reset, &vars));
                reset->release();
                vars.inverted_reset_cube &= v;
                a &= v;
              }
            // In named steps, left before right: node numbers order the
            // keys of the successor map.
            bdd label = e & bdd_exist_outside(r_sel, vars.direct_reset_cube);
            label = label & bdd_exist(a, bdd_exist(r_sel,
                                                   vars.direct_reset_cube));
            label = label & p_sel;

            dest = run.reduce_destination(dest);
            if (!dest)
              continue;
            dest = run.representative(dest);
            add_successor(vars, succ, label, dest);
          }
        // A union of promises may reach true under promise literals; the
        // key is meaningless there and must not stop the translation.
        run.make_transitions(now, succ, true);
        now->release();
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
