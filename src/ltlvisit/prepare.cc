/*
 * Chains abbreviation removal, negative normal form and optional fixpoint reduction;
 * formula_holder drops each intermediate formula's reference once the next one exists.
 */
#include "ltlvisit/prepare.hh"

#include "ltlast/formula_holder.hh"
#include "ltlvisit/lunabbrev.hh"
#include "ltlvisit/nenoform.hh"
#include "ltlvisit/reduce.hh"

namespace vesk::ltl
{
  formula*
  prepare_for_tableau(const formula* f, unsigned reduce_options)
  {
    formula_holder plain(remove_logic_abbreviations(f));
    formula_holder nnf(to_negative_normal_form(plain.get(), false));
    // plain goes before reduction starts, so its nodes are freed before the reduction interns new
    // ones.
    plain.reset();
    // take hands nnf's reference to the caller, so the holder does not release it on return.
    if (reduce_options == 0)
      return nnf.take();
    return reduce_to_fixpoint(nnf.get(), reduce_options);
  }

  formula*
  prepare_input(const formula* f)
  {
    formula_holder reduced(prepare_for_tableau(f, opt_basic_rules));
    return remove_logic_abbreviations(reduced.get());
  }
}
