#include "tgbaalgos/mtl2tgba_fm.hh"

#include "ltlast/allnodes.hh"
#include "misc/bddop.hh"
#include "misc/minato.hh"
#include "tgbaalgos/mtl_expansion.hh"
#include "tgbaalgos/mtl_tableau.hh"

#include <map>

namespace vesk
{
  using namespace ltl;

  tgba_explicit_formula*
  mtl2tgba_fm(const formula* f, bdd_dict* dict, bool enumerate_letters,
              bool merge_equivalent_states, bool merge_by_label,
              bool fair_loop_approx, const proposition_set* unobservable_props,
              int reduce_options, const proposition_set* observable_props,
              bool one_transition_per_cube)
  {
    timed_expansion run(f, dict, fair_loop_approx, unobservable_props,
                        reduce_options, observable_props,
                        one_transition_per_cube);
    translation_vars& vars = run.vars();

    while (const formula* now = run.next_pending())
      {
        bdd res = run.state_translation(now);
        bdd letter_vars = run.letter_vars_of(res);
        bdd letters = run.letters_of(res);

        successor_map succ;
        std::map<bdd, const formula*, bdd_id_less> dests_by_label;
        while (letters != bddfalse)
          {
            bdd letter = bddtrue;
            if (enumerate_letters)
              letter = bdd_satoneset(letters, letter_vars, bddtrue);
            letters &= !letter;

            irredundant_cover cover(res & letter);
            for (bdd cube = cover.next_cube(); cube != bddfalse;
                 cube = cover.next_cube())
              {
                bdd label = bdd_exist(cube, vars.next_cube);
                const formula* dest =
                  vars.cube_as_formula(bdd_exist_outside(cube,
                                                         vars.next_cube));
                label = run.fix_resets(label, dest);
                dest = run.reduce_destination(dest);
                if (!dest)
                  continue;
                if (merge_equivalent_states)
                  dest = run.representative(dest);
                if (!merge_by_label)
                  {
                    add_successor(vars, succ, label, dest);
                    continue;
                  }
                auto [i, fresh] = dests_by_label.emplace(label, dest);
                if (!fresh)
                  i->second = multop::intern(multop::Or,
                                             const_cast<formula*>(i->second),
                                             const_cast<formula*>(dest));
              }
            for (auto& [label, dest]: dests_by_label)
              add_successor(vars, succ, label, dest);
            dests_by_label.clear();
          }
        run.make_transitions(now, succ);
        now->release();
      }
    return run.finish();
  }
}
