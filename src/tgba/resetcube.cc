/*
 * Collects the variables of cond whose registered proposition formula is a clock reset into one
 * positive cube, walking cond's support cube; returns true when none qualifies.
 */
#include "tgba/resetcube.hh"

#include "ltlast/clock_reset.hh"
#include "tgba/bdddict.hh"
#include "tgba/bddsupport.hh"

namespace vesk
{
  bdd
  reset_cube(const bdd& cond, const bdd_dict* d)
  {
    bdd res = bddtrue;
    for (bdd v = support_cube(cond); v != bddtrue; v = bdd_high(v))
      {
        int var = bdd_var(v);
        auto i = d->var_formula_map.find(var);
        if (i != d->var_formula_map.end()
            && dynamic_cast<const ltl::clock_reset*>(i->second))
          res &= bdd_ithvar(var);
      }
    return res;
  }
}
