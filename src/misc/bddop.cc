#include "misc/bddop.hh"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <unordered_set>
#include <utility>
#include <vector>

namespace
{
  // The package keeps its handler to itself: swap it out and back in to
  // read it.
  bddinthandler
  current_error_handler()
  {
    bddinthandler h = bdd_error_hook(bdd_default_errhandler);
    bdd_error_hook(h);
    return h;
  }

  // Reports an error to the package's current error handler.  The package
  // has no text for BDD_PAIRJOIN, so its default handler is stood in for.
  void
  bdd_report_error(int code)
  {
    bddinthandler h = current_error_handler();
    if (!h)
      return;
    if (code == BDD_PAIRJOIN && h == bdd_default_errhandler)
      {
        // What the default handler would write, had the package a text for
        // this code.
        std::fprintf(stderr, "BDD error: %s\n", "Unmergeable rewritings.");
        std::exit(1);
      }
    h(code);
  }

  // The package's checks of an operand: a running package and a node of
  // the node table.  (Free nodes are caught by the package's own
  // operations, which run right after.)
  bool
  operand_ok(const bdd& f)
  {
    if (!bdd_isrunning())
      {
        bdd_report_error(BDD_RUNNING);
        return false;
      }
    int root = f.id();
    if (root < 0 || root >= bdd_getallocnum())
      {
        bdd_report_error(BDD_ILLBDD);
        return false;
      }
    return true;
  }

  bool
  is_constant(const bdd& f)
  {
    return f == bddtrue || f == bddfalse;
  }

  // The package gives false as the support of a constant; we want the
  // empty set.
  bdd
  support_of(const bdd& f)
  {
    return is_constant(f) ? bddtrue : bdd_support(f);
  }

  // The cube of the variables of sup (a cube) that are not in vars.  A
  // constant vars leaves every variable of sup.
  bdd
  support_outside(const bdd& sup, const bdd& vars)
  {
    if (is_constant(vars))
      return sup;
    return bdd_exist(sup, vars);
  }

  enum quantifier { EXIST, FORALL, UNIQUE };

  bdd
  quantify_outside(const bdd& f, const bdd& vars, quantifier q)
  {
    if (!operand_ok(f) || !operand_ok(vars))
      return bddfalse;
    bdd outside = support_outside(support_of(f), vars);
    switch (q)
      {
      case EXIST:
        return bdd_exist(f, outside);
      case FORALL:
        return bdd_forall(f, outside);
      case UNIQUE:
        return bdd_unique(f, outside);
      }
    assert(0);
    return bddfalse;
  }

  bdd
  apply_quantify_outside(const bdd& l, const bdd& r, int op, const bdd& vars,
                         quantifier q)
  {
    if (!operand_ok(l) || !operand_ok(r) || !operand_ok(vars))
      return bddfalse;
    if (op < 0 || op > bddop_invimp)
      {
        bdd_report_error(BDD_OP);
        return bddfalse;
      }
    // Every variable of l op r is a variable of l or of r.
    // In named steps, the right support first as it has always been made:
    // the order in which nodes are made numbers them.
    bdd right_support = support_of(r);
    bdd left_support = support_of(l);
    bdd outside = support_outside(left_support & right_support, vars);
    switch (q)
      {
      case EXIST:
        return bdd_appex(l, r, op, outside);
      case FORALL:
        return bdd_appall(l, r, op, outside);
      case UNIQUE:
        return bdd_appuni(l, r, op, outside);
      }
    assert(0);
    return bddfalse;
  }

  struct pair_hash
  {
    std::size_t
    operator()(const std::pair<int, int>& p) const
    {
      return std::size_t(unsigned(p.first)) * 2654435761u
             ^ std::size_t(unsigned(p.second));
    }
  };

  // Pairs already shown to entail.  A pair that does not entail ends the
  // whole test, so only successes need remembering.
  using entailed_set = std::unordered_set<std::pair<int, int>, pair_hash>;

  bool
  entails_rec(const bdd& f, const bdd& g, entailed_set& done)
  {
    if (f == g || f == bddfalse || g == bddtrue)
      return true;
    if (f == bddtrue || g == bddfalse)
      return false;
    std::pair<int, int> key(f.id(), g.id());
    if (done.count(key))
      return true;
    int lf = bdd_var2level(bdd_var(f));
    int lg = bdd_var2level(bdd_var(g));
    bool result;
    if (lf == lg)
      result = entails_rec(bdd_low(f), bdd_low(g), done)
               && entails_rec(bdd_high(f), bdd_high(g), done);
    else if (lf < lg)
      result = entails_rec(bdd_low(f), g, done)
               && entails_rec(bdd_high(f), g, done);
    else
      result = entails_rec(f, bdd_low(g), done)
               && entails_rec(f, bdd_high(g), done);
    if (result)
      done.insert(key);
    return result;
  }
}

bdd
bdd_exist_outside(const bdd& f, const bdd& vars)
{
  return quantify_outside(f, vars, EXIST);
}

bdd
bdd_forall_outside(const bdd& f, const bdd& vars)
{
  return quantify_outside(f, vars, FORALL);
}

bdd
bdd_unique_outside(const bdd& f, const bdd& vars)
{
  return quantify_outside(f, vars, UNIQUE);
}

bdd
bdd_apply_exist_outside(const bdd& l, const bdd& r, int op, const bdd& vars)
{
  return apply_quantify_outside(l, r, op, vars, EXIST);
}

bdd
bdd_apply_forall_outside(const bdd& l, const bdd& r, int op, const bdd& vars)
{
  return apply_quantify_outside(l, r, op, vars, FORALL);
}

bdd
bdd_apply_unique_outside(const bdd& l, const bdd& r, int op, const bdd& vars)
{
  return apply_quantify_outside(l, r, op, vars, UNIQUE);
}

int
bdd_entails(const bdd& f, const bdd& g)
{
  entailed_set done;
  return entails_rec(f, g, done) ? 1 : 0;
}

bdd
bdd_forced_prefix(bdd& f)
{
  if (!operand_ok(f))
    return bddfalse;
  if (is_constant(f))
    return f;
  bdd prefix = bddtrue;
  bdd cur = f;
  while (!is_constant(cur))
    {
      bdd low = bdd_low(cur);
      bdd high = bdd_high(cur);
      if (high == bddfalse)
        {
          prefix &= bdd_nithvar(bdd_var(cur));
          cur = low;
        }
      else if (low == bddfalse)
        {
          prefix &= bdd_ithvar(bdd_var(cur));
          cur = high;
        }
      else
        break;
    }
  f = cur;
  return prefix;
}

bdd
bdd_merge_cubes(const bdd& a, const bdd& b)
{
  if (a == bddtrue)
    return b;
  if (b == bddtrue)
    return a;
  // The cubes are walked together along the variable order; the result is
  // built from the collected literals afterwards, deepest first, so that
  // each conjunction adds a single node on top.
  struct literal
  {
    int var;
    bool positive;
  };
  std::vector<literal> lits;
  bdd x = a;
  bdd y = b;
  auto step = [](bdd& c, literal& out) {
    out.var = bdd_var(c);
    out.positive = bdd_low(c) == bddfalse;
    c = out.positive ? bdd_high(c) : bdd_low(c);
  };
  while (x != bddtrue || y != bddtrue)
    {
      literal lx{}, ly{};
      if (y == bddtrue
          || (x != bddtrue
              && bdd_var2level(bdd_var(x)) < bdd_var2level(bdd_var(y))))
        {
          step(x, lx);
          lits.push_back(lx);
        }
      else if (x == bddtrue
               || bdd_var2level(bdd_var(y)) < bdd_var2level(bdd_var(x)))
        {
          step(y, ly);
          lits.push_back(ly);
        }
      else
        {
          step(x, lx);
          step(y, ly);
          lits.push_back({lx.var, lx.positive != ly.positive});
        }
    }
  bdd result = bddtrue;
  for (auto i = lits.rbegin(); i != lits.rend(); ++i)
    result &= i->positive ? bdd_ithvar(i->var) : bdd_nithvar(i->var);
  return result;
}

bddPair*
bdd_duplicate_pair(const bddPair* p)
{
  bddPair* copy = bdd_newpair();
  if (!copy)
    return nullptr;
  const int n = bdd_varnum();
  for (int level = 0; level < n; ++level)
    {
      int var = bdd_level2var(level);
      if (p->result[level] != bdd_ithvar(var).id())
        bdd_setbddpair(copy, var, p->result[level]);
    }
  copy->last = p->last;
  return copy;
}

bddPair*
bdd_join_pairs(const bddPair* p, const bddPair* q)
{
  bddPair* joined = bdd_duplicate_pair(p);
  if (!joined)
    return nullptr;
  const int n = bdd_varnum();
  for (int var = 0; var < n; ++var)
    {
      int level = bdd_var2level(var);
      BDD self = bdd_ithvar(var).id();
      if (p->result[level] != self)
        {
          if (q->result[level] != self && q->result[level] != p->result[level])
            {
              bdd_freepair(joined);
              bdd_report_error(BDD_PAIRJOIN);
              return nullptr;
            }
        }
      else if (q->result[level] != self)
        bdd_setbddpair(joined, var, q->result[level]);
    }
  joined->last = std::max(p->last, q->last);
  return joined;
}

BDD
bdd_ref_node(BDD n)
{
  if (!bdd_isrunning())
    return n;
  if (n < 2)
    {
      // Constants carry no count: asking to count one is an illegal root.
      bdd_report_error(BDD_ILLBDD);
      return BDD_ILLBDD;
    }
  // The package's increment checks the node table and free nodes, and
  // saturates the count.
  return bdd_addref(n);
}

BDD
bdd_unref_node(BDD n)
{
  // The package's decrement leaves constants alone, reports illegal nodes
  // and a count of zero, and leaves saturated counts where they are.
  return bdd_delref(n);
}
