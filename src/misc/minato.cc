#include "misc/minato.hh"

#include "misc/bddop.hh"

#include <algorithm>
#include <cassert>

namespace vesk
{
  namespace
  {
    // The two cofactors of g by the variable x.
    void
    cofactors(const bdd& g, int x, bdd& g0, bdd& g1)
    {
      int top = bdd_var(g);
      if (top == x)
        {
          g0 = bdd_low(g);
          g1 = bdd_high(g);
        }
      else if (top < x)
        {
          // Only with an explicit variable set: g's top variable is not
          // one we branch on.
          g0 = bdd_restrict(g, bdd_nithvar(x));
          g1 = bdd_restrict(g, bdd_ithvar(x));
        }
      else
        {
          g0 = g;
          g1 = g;
        }
    }
  }

  irredundant_cover::irredundant_cover(bdd f)
  {
    start(f, true, bddtrue);
  }

  irredundant_cover::irredundant_cover(bdd f, bdd vars)
  {
    start(f, false, vars);
  }

  void
  irredundant_cover::start(bdd f, bool own_vars, const bdd& vars)
  {
    last_cover_ = bddfalse;
    bdd prefix = bdd_forced_prefix(f);
    cube_stack_.push(prefix);
    step first;
    first.lower = f;
    first.upper = f;
    // The package's support of a constant is false; the empty set is meant.
    if (own_vars)
      first.vars = f == bddtrue || f == bddfalse ? bddtrue : bdd_support(f);
    else
      first.vars = vars;
    pending_.push_back(first);
  }

  bdd
  irredundant_cover::next_cube()
  {
    while (!pending_.empty())
      {
        step& l = pending_.back();
        switch (l.state)
          {
          case 0:
            {
              if (l.lower == bddfalse)
                {
                  last_cover_ = bddfalse;
                  pending_.pop_back();
                  continue;
                }
              bool yield = l.vars == bddtrue || l.upper == bddtrue;
              int x = -1;
              if (!yield)
                {
                  int least = std::min(bdd_var(l.lower), bdd_var(l.upper));
                  for (;;)
                    {
                      assert(l.vars != bddfalse);
                      int v = bdd_var(l.vars);
                      l.vars = bdd_high(l.vars);
                      if (v >= least)
                        {
                          x = v;
                          break;
                        }
                      // v occurs in neither bound.
                      if (l.vars == bddtrue)
                        {
                          yield = true;
                          break;
                        }
                    }
                }
              if (yield)
                {
                  last_cover_ = l.upper;
                  pending_.pop_back();
                  return cube_stack_.top() & last_cover_;
                }
              l.state = 1;
              l.var_cube = bdd_ithvar(x);
              cofactors(l.lower, x, l.lower0, l.lower1);
              cofactors(l.upper, x, l.upper0, l.upper1);
              cube_stack_.push(cube_stack_.top() & bdd_nithvar(x));
              step next;
              next.lower = l.lower0 & !l.upper1;
              next.upper = l.upper0;
              next.vars = l.vars;
              // l is a reference into the deque: it stays valid across a
              // push at the back.
              pending_.push_back(std::move(next));
              continue;
            }
          case 1:
            {
              l.state = 2;
              l.cover0 = last_cover_;
              cube_stack_.pop();
              cube_stack_.push(cube_stack_.top() & l.var_cube);
              step next;
              next.lower = l.lower1 & !l.upper0;
              next.upper = l.upper1;
              next.vars = l.vars;
              pending_.push_back(std::move(next));
              continue;
            }
          case 2:
            {
              l.state = 3;
              l.cover1 = last_cover_;
              cube_stack_.pop();
              bdd both = l.upper0 & l.upper1;
              // Named steps fix the order in which the nodes are made,
              // which numbers them; the right term has always come first.
              bdd not_cover1 = !l.cover1;
              bdd rest1 = l.lower1 & not_cover1;
              bdd not_cover0 = !l.cover0;
              bdd rest0 = l.lower0 & not_cover0;
              bdd rest = rest0 | rest1;
              step next;
              next.lower = both & rest;
              next.upper = both;
              next.vars = l.vars;
              pending_.push_back(std::move(next));
              continue;
            }
          case 3:
            {
              // In named steps, right term first as always (see above).
              bdd with_var = l.cover1 & l.var_cube;
              bdd not_var = !l.var_cube;
              bdd without_var = l.cover0 & not_var;
              bdd left = last_cover_ | without_var;
              last_cover_ = left | with_var;
              pending_.pop_back();
              continue;
            }
          default:
            assert(0);
          }
      }
    return bddfalse;
  }
}
